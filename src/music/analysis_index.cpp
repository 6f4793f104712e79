#include "music/analysis_index.h"

#include <algorithm>

namespace vivivav {

CommandIndex::CommandIndex(std::string_view text) {
  for (size_t r = 0; r < CommandTable.size(); ++r) {
    std::string_view command = CommandTable[r].sString;
    auto& list = occurrences_[r];
    for (size_t p = text.find(command); p != std::string_view::npos; p = text.find(command, p + 1)) list.push_back(p);
    if (!list.empty()) presentRows_.push_back(r);
  }
}

std::optional<CommandIndex::Hit> CommandIndex::FirstRow(size_t fromRow, size_t lo, size_t hi) const {
  for (auto it = std::lower_bound(presentRows_.begin(), presentRows_.end(), fromRow); it != presentRows_.end(); ++it) {
    const auto& list = occurrences_[*it];
    auto p = std::lower_bound(list.begin(), list.end(), lo);
    // The earliest start at or after lo is the only candidate: if it runs past hi, so do all later ones.
    if (p != list.end() && *p + CommandTable[*it].sString.size() <= hi) return Hit{*it, *p};
  }
  return std::nullopt;
}

}  // namespace vivivav
