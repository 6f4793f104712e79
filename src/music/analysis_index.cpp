#include "music/analysis_index.h"

#include <algorithm>
#include <cstdint>

namespace vivivav {

namespace {

// Rows by the first byte of their command, in table order: one pass over the text finds them all.
// No byte starts more than a handful of commands ("@" the most).
struct RowsOfByte {
  uint8_t count = 0;
  std::array<uint8_t, 8> rows{};
};
using RowsByFirstByte = std::array<RowsOfByte, 256>;

const RowsByFirstByte& RowsStartingWith() {
  static const RowsByFirstByte rows = [] {
    RowsByFirstByte r;
    for (size_t row = 0; row < CommandTable.size(); ++row) {
      RowsOfByte& of = r[static_cast<unsigned char>(CommandTable[row].sString[0])];
      of.rows.at(of.count++) = static_cast<uint8_t>(row);
    }
    return r;
  }();
  return rows;
}

// Whether `command`, whose first byte is known to match, stands in `text` at `p`.
bool RestMatches(std::string_view text, size_t p, std::string_view command) {
  if (command.size() > text.size() - p) return false;
  for (size_t k = 1; k < command.size(); ++k)
    if (text[p + k] != command[k]) return false;
  return true;
}

}  // namespace

CommandIndex::CommandIndex(std::string_view text) {
  const RowsByFirstByte& starting = RowsStartingWith();
  for (size_t p = 0; p < text.size(); ++p) {
    const RowsOfByte& rows = starting[static_cast<unsigned char>(text[p])];
    for (size_t k = 0; k < rows.count; ++k) {
      const size_t r = rows.rows[k];
      if (RestMatches(text, p, CommandTable[r].sString)) occurrences_[r].push_back(p);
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
  // all later ones. A row is moved on only when its remembered occurrence ends inside the piece:
  // one that starts before lo and still ends past hi has no later occurrence inside either.
  for (size_t row = fromRow; row < CommandTable.size(); ++row) {
    while (nextEnd_[row] <= hi) {
      if (nextStart_[row] >= lo) return Hit{row, nextStart_[row]};
      Advance(row, lo);
    }
  }
  return std::nullopt;
}

}  // namespace vivivav
