// Positions in a text as the protocol counts them (line, and character in UTF-16 code units or
// UTF-8 bytes) and byte offsets into the UTF-8 text the server holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vivivav::lsp {

enum class PositionEncoding { Utf16, Utf8 };

struct Position {
  int64_t line = 0;
  int64_t character = 0;
};

// The lines of one text: where each begins. A line ends at LF, CR LF or CR.
class LineMap {
 public:
  explicit LineMap(std::string_view text);
  size_t LineCount() const { return starts_.size(); }
  // Byte offset of a position; a line past the end gives the end of the text, a character past
  // the end of its line gives the end of that line, and one inside a character its start.
  size_t OffsetOf(Position p, PositionEncoding encoding) const;
  Position PositionOf(size_t offset, PositionEncoding encoding) const;
  // The text of line `line` (0-based) without its line end.
  std::string_view Line(size_t line) const;

 private:
  std::string_view text_;
  std::vector<size_t> starts_;
};

// Character count of a piece of UTF-8 text in the encoding's units.
int64_t UnitsOf(std::string_view utf8, PositionEncoding encoding);
// The character position of column `column` (code points from 1, as messages count) of a line.
int64_t UnitsOfColumn(std::string_view line, int64_t column, PositionEncoding encoding);

}  // namespace vivivav::lsp
