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
      if (text.compare(p, CommandTable[r].sString.size(), CommandTable[r].sString) != 0) continue;
      occurrences_[r].push_back(p);
      byPosition_.emplace_back(p, r);  // by position, and by row at one position, as MoveTo takes them
    }
  }
  StartOver();
}

void CommandIndex::StartOver() {
  lo_ = passed_ = 0;
  next_.fill(0);
  minEnd_.fill(kNowhere);
  for (size_t r = 0; r < CommandTable.size(); ++r) SetNextEnd(r);
}

void CommandIndex::MoveTo(size_t lo) {
  if (lo < lo_) StartOver();
  lo_ = lo;
  // Occurrences are passed in order of position, so a row's passed ones are the first of its list.
  for (; passed_ < byPosition_.size() && byPosition_[passed_].first < lo; ++passed_) {
    const size_t row = byPosition_[passed_].second;
    ++next_[row];
    SetNextEnd(row);
  }
}

void CommandIndex::SetNextEnd(size_t row) {
  const auto& list = occurrences_[row];
  size_t node = kLeaves + row;
  minEnd_[node] = next_[row] < list.size() ? list[next_[row]] + CommandTable[row].sString.size() : kNowhere;
  for (node /= 2; node >= 1; node /= 2) minEnd_[node] = std::min(minEnd_[2 * node], minEnd_[2 * node + 1]);
}

// The first row from `fromRow` on in the node's rows [from, to) whose next occurrence ends by hi.
std::optional<size_t> CommandIndex::FirstRowEndingBy(size_t node, size_t from, size_t to, size_t fromRow,
                                                     size_t hi) const {
  if (to <= fromRow || minEnd_[node] > hi) return std::nullopt;
  if (to - from == 1) return from;
  const size_t mid = (from + to) / 2;
  if (auto left = FirstRowEndingBy(2 * node, from, mid, fromRow, hi)) return left;
  return FirstRowEndingBy(2 * node + 1, mid, to, fromRow, hi);
}

std::optional<CommandIndex::Hit> CommandIndex::FirstRow(size_t fromRow, size_t lo, size_t hi) {
  if (lo != lo_) MoveTo(lo);
  // The earliest start at or after lo is the only candidate of a row: if it runs past hi, so do
  // all later ones.
  auto row = FirstRowEndingBy(1, 0, kLeaves, fromRow, hi);
  if (!row) return std::nullopt;
  return Hit{*row, occurrences_[*row][next_[*row]]};
}

}  // namespace vivivav
