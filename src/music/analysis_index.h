// Where each command of the table occurs in a track's text, so that every split of the parser is
// answered without rescanning its piece.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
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
  // The parser asks with `lo` never going back, so each occurrence is passed once; a call with a
  // smaller `lo` than the one before is answered too, after starting over.
  std::optional<Hit> FirstRow(size_t fromRow, size_t lo, size_t hi);
  // How many occurrences there are of all rows together.
  size_t Occurrences() const { return occurrenceCount_; }

 private:
  static constexpr size_t kRows = CommandTable.size();
  static constexpr size_t kNowhere = static_cast<size_t>(-1);

  // Every row at its first occurrence at or after lo.
  void StartAt(size_t lo);
  // Moves the row on to its first occurrence at or after lo.
  void Advance(size_t row, size_t lo);

  // Per row its occurrences, ascending and ended by kNowhere32 (a text is shorter than 4 GiB).
  static constexpr uint32_t kNowhere32 = static_cast<uint32_t>(-1);
  std::array<std::vector<uint32_t>, kRows> occurrences_;
  // Per row its current occurrence and where that starts and ends (kNowhere: none left). A row
  // moves on only when a split finds its occurrence ending inside the piece, so a split mostly
  // just reads the ends of the rows in one short run.
  std::array<const uint32_t*, kRows> cursor_{};
  std::array<size_t, kRows> nextStart_{};
  std::array<size_t, kRows + 1> nextEnd_{};  // and a 0 after the last row, inside every piece
  size_t lo_ = 0;
  size_t occurrenceCount_ = 0;
};

// Inline: the parser asks once per event.
inline void CommandIndex::Advance(size_t row, size_t lo) {
  const uint32_t* c = cursor_[row];
  while (*c < lo) ++c;  // the list ends in kNowhere32, past every place of the text
  cursor_[row] = c;
  nextStart_[row] = *c == kNowhere32 ? kNowhere : *c;
  nextEnd_[row] = *c == kNowhere32 ? kNowhere : *c + CommandTable[row].sString.size();
}

inline std::optional<CommandIndex::Hit> CommandIndex::FirstRow(size_t fromRow, size_t lo, size_t hi) {
  if (lo < lo_) StartAt(lo);
  lo_ = lo;
  // The earliest start at or after lo is the only candidate of a row: if it runs past hi, so do
  // all later ones. A row is moved on only when its remembered occurrence ends inside the piece:
  // one that starts before lo and still ends past hi has no later occurrence inside either.
  size_t row = fromRow;
  while (true) {
    while (nextEnd_[row] > hi) ++row;  // stops at the sentinel after the last row
    if (row == kRows) return std::nullopt;
    if (nextStart_[row] >= lo) return Hit{row, nextStart_[row]};
    Advance(row, lo);
  }
}

}  // namespace vivivav
