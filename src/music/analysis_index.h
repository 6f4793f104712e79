// Where each command of the table occurs in a track's text, so that every split of the parser is
// answered without rescanning its piece.
#pragma once

#include <array>
#include <cstddef>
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
  std::optional<Hit> FirstRow(size_t fromRow, size_t lo, size_t hi) const;

 private:
  std::array<std::vector<size_t>, CommandTable.size()> occurrences_;
  std::vector<size_t> presentRows_;  // rows that occur at all, in table order
};

}  // namespace vivivav
