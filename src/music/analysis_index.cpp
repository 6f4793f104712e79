#include "music/analysis_index.h"

#include <algorithm>

namespace vivivav {

namespace {

// Rows by the first byte of their command, in table order: one pass over the text finds them all.
using RowsByFirstByte = std::array<std::vector<size_t>, 256>;

const RowsByFirstByte& RowsStartingWith() {
  static const RowsByFirstByte rows = [] {
    RowsByFirstByte r;
    for (size_t row = 0; row < CommandTable.size(); ++row)
      r[static_cast<unsigned char>(CommandTable[row].sString[0])].push_back(row);
    return r;
  }();
  return rows;
}

}  // namespace

CommandIndex::CommandIndex(std::string_view text) {
  const RowsByFirstByte& starting = RowsStartingWith();
  for (size_t p = 0; p < text.size(); ++p) {
    for (size_t r : starting[static_cast<unsigned char>(text[p])]) {
      const std::string_view command = CommandTable[r].sString;  // its first byte matches
      if (command.size() == 1 || text.substr(p, command.size()) == command) occurrences_[r].push_back(p);
    }
  }
  for (size_t r = 0; r < CommandTable.size(); ++r) Advance(r, 0);
}

void CommandIndex::Advance(size_t row, size_t lo) {
  const auto& list = occurrences_[row];
  size_t& k = next_[row];
  while (k < list.size() && list[k] < lo) ++k;
  nextStart_[row] = k < list.size() ? list[k] : kNowhere;
  nextEnd_[row] = k < list.size() ? list[k] + CommandTable[row].sString.size() : kNowhere;
}

std::optional<CommandIndex::Hit> CommandIndex::FirstRow(size_t fromRow, size_t lo, size_t hi) {
  if (lo < lo_) {  // start over
    next_.fill(0);
    for (size_t r = 0; r < CommandTable.size(); ++r) Advance(r, lo);
  }
  lo_ = lo;
  // The earliest start at or after lo is the only candidate of a row: if it runs past hi, so do
  // all later ones.
  for (size_t row = fromRow; row < CommandTable.size(); ++row) {
    if (nextStart_[row] < lo) Advance(row, lo);
    if (nextEnd_[row] <= hi) return Hit{row, nextStart_[row]};
  }
  return std::nullopt;
}

}  // namespace vivivav
