// Where the loaded lines of a conversion came from: file, line and the columns as in the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/message.h"

namespace vivivav {

// A loaded line: its file (an index into SourceMap::files) and its number there, from 1.
struct LineOrigin {
  uint32_t file = 0;
  uint32_t line = 0;
};

// Where a piece of a line that lost a block comment starts: its column once the comment is cut,
// and its column in the file.
struct ColumnPiece {
  uint32_t column = 0;
  uint32_t fileColumn = 0;
};

struct SourceMap {
  static constexpr size_t kNoLine = static_cast<size_t>(-1);
  static constexpr uint32_t kNoLine32 = static_cast<uint32_t>(-1);

  // The files as messages name them.
  std::vector<std::string> files;
  // One per line that the loader returned, in order.
  std::vector<LineOrigin> lines;
  // Only the lines that a block comment was cut out of, by index into `lines`.
  std::unordered_map<uint32_t, std::vector<ColumnPiece>> pieces;

  uint32_t AddFile(std::string name);
  // The place of column `column` (from 1) of loaded line `index`, the column counted as the line
  // stands once its comments are cut. No place for kNoLine.
  SourcePlace Place(size_t index, uint32_t column) const;
  // The same for a line given by its origin and its pieces (none when nothing was cut).
  SourcePlace PlaceOf(const LineOrigin& origin, const std::vector<ColumnPiece>* pieces, uint32_t column) const;
};

// Characters (code points) of a UTF-8 text; a tab is one.
uint32_t CodePoints(std::string_view text);

}  // namespace vivivav
