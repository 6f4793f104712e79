// Where each command of the table occurs in a track's text, so that every split of the parser is
// answered without rescanning its piece.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "music/command_table.h"

namespace vivivav {

class CommandIndex {
 public:
  // Indexes every (also overlapping) occurrence of every row in `text`.
  explicit CommandIndex(std::string_view text);

  struct Hit {
    size_t row;  // position of the row in CommandTable
    size_t pos;  // first position of the command wholly inside the piece
  };
  // The first row, from `fromRow` on, that occurs wholly inside the piece [lo, hi) of the text.
  // The parser asks with `lo` never going back, which keeps each answer to a few steps; a call
  // with a smaller `lo` than the one before is answered too, after starting over.
  std::optional<Hit> FirstRow(size_t fromRow, size_t lo, size_t hi);

 private:
  static constexpr size_t kLeaves = 128;  // a power of two, at least CommandTable.size()
  static constexpr size_t kNowhere = static_cast<size_t>(-1);
  static_assert(CommandTable.size() <= kLeaves);

  void StartOver();
  void MoveTo(size_t lo);
  void SetNextEnd(size_t row);
  std::optional<size_t> FirstRowEndingBy(size_t node, size_t from, size_t to, size_t fromRow, size_t hi) const;

  std::array<std::vector<size_t>, CommandTable.size()> occurrences_;
  std::vector<std::pair<size_t, size_t>> byPosition_;  // (position, row) of every occurrence, by position
  // Per row the first occurrence at or after lo_, and where it ends (kNowhere: none left).
  std::array<size_t, CommandTable.size()> next_{};
  size_t passed_ = 0;  // occurrences in byPosition_ that start before lo_
  size_t lo_ = 0;
  // A tree of minimums over the rows' next ends: finds the first row that fits a piece in log steps.
  std::array<size_t, 2 * kLeaves> minEnd_{};
};

}  // namespace vivivav
