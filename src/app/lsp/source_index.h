// What each line of a source file is, as the loader and the first stage sort it: include lines,
// macro lines, track lines with their labels and jumps, definition lines. Built from the buffer
// text with the conversion's own rules, so that the editor's places agree with the conversion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vivivav::lsp {

enum class LineKind { Include, Macro, Track, Definition, Header };

struct IndexedLine {
  size_t line = 0;  // 0-based
  LineKind kind = LineKind::Header;
  std::string name;     // Include: the file name; Macro: "A" or "$name"; Definition: its kind ("@EP")
  int64_t number = 0;   // Definition: its number as written
  std::string letters;  // Track: the track letters
  int16_t label = -1, jump = -1;
};

struct SourceIndex {
  std::string path;                // normal path
  std::vector<IndexedLine> lines;  // meaningful lines only, in order
  const IndexedLine* At(size_t line) const;
};

SourceIndex IndexSource(const std::string& path, std::string_view text);

// Whether the byte `offset` of line `line` is inside a comment, as the loader drops comments
// (block comments carried from earlier lines); on a track line also after a "/", where the
// downstream compiler's comment starts and the walk of track lines cuts.
bool InComment(std::string_view text, size_t line, size_t offset, bool trackLine);

}  // namespace vivivav::lsp
