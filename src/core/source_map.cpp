/*
 * Maps a loaded line and column back to file, line and original column, undoing shifts from cut
 * comments.
 */
#include "core/source_map.h"

#include <algorithm>

namespace vivivav {

uint32_t SourceMap::AddFile(std::string name) {
  files.push_back(std::move(name));
  return static_cast<uint32_t>(files.size() - 1);
}

SourcePlace SourceMap::Place(size_t index, uint32_t column) const {
  // Also stops kNoLine, the largest size_t, before the index is narrowed to 32 bits.
  if (index >= lines.size()) return {};
  auto it = pieces.find(static_cast<uint32_t>(index));
  return PlaceOf(lines[index], it == pieces.end() ? nullptr : &it->second, column);
}

SourcePlace SourceMap::PlaceOf(const LineOrigin& o, const std::vector<ColumnPiece>* cut, uint32_t column) const {
  SourcePlace p{o.file < files.size() ? files[o.file] : std::string(), o.line, column};
  if (cut && column != 0) {
    const auto& list = *cut;
    // Needs pieces ascending by column; the last one starting at or before `column` applies: if 5
    // maps to 12, 7 gives 12 + (7 - 5) = 14.
    auto piece = std::upper_bound(list.begin(), list.end(), column,
                                  [](uint32_t c, const ColumnPiece& q) { return c < q.column; });
    if (piece != list.begin()) {
      --piece;
      p.column = piece->fileColumn + (column - piece->column);
    }
  }
  return p;
}

uint32_t CodePoints(std::string_view text) {
  uint32_t n = 0;
  // UTF-8 continuation bytes (10xxxxxx) add nothing, so a two-byte character counts once.
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace vivivav
