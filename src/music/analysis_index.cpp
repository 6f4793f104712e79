/*
 * Collects each command's positions in one left-to-right pass, which leaves every list ascending,
 * and then sets all rows to their first occurrence.
 */
#include "music/analysis_index.h"

#include <stdexcept>

namespace vivivav {

CommandIndex::CommandIndex(std::string_view text) {
  if (text.size() >= kNowhere32) throw std::length_error("command index: a text of 4 GiB or more");
  const CommandPatterns& patterns = CommandPatterns::Get();
  for (size_t p = 0; p < text.size(); ++p) {
    if (!patterns.MayStart(static_cast<unsigned char>(text[p]))) continue;  // most bytes: digits, "^", "."
    patterns.ForEachRowAt(text, p, [&](uint8_t row) { occurrences_[row].push_back(static_cast<uint32_t>(p)); });
  }
  for (auto& list : occurrences_) {
    occurrenceCount_ += list.size();
    list.push_back(kNowhere32);
  }
  // The cursors point into the lists, so they are set only once no list will grow any more.
  StartAt(0);
}

void CommandIndex::StartAt(size_t lo) {
  for (size_t r = 0; r < kRows; ++r) {
    cursor_[r] = occurrences_[r].data();
    Advance(r, lo);
  }
}

}  // namespace vivivav
