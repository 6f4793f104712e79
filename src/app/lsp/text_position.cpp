/*
 * Converts between byte offsets in UTF-8 text and the editor's line and character positions.
 * LineMap records where each line begins; OffsetOf and PositionOf find the line there, then count
 * units within it. Text is only viewed, not copied, so it must outlive the map.
 */
#include "app/lsp/text_position.h"

#include <algorithm>

namespace vivivav::lsp {

namespace {

// Bytes of the UTF-8 sequence that starts with `lead` (1 for a stray continuation byte).
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

size_t LineEnd(std::string_view text, size_t start) {
  size_t end = text.find_first_of("\r\n", start);
  return end == std::string_view::npos ? text.size() : end;
}

}  // namespace

LineMap::LineMap(std::string_view text) : text_(text) {
  starts_.push_back(0);
  for (size_t i = 0; i < text.size(); ++i) {
    // Steps over the CR so that CR LF counts as one break: "a\r\nb" gives starts 0 and 3.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (text[i] == '\n' || text[i] == '\r') starts_.push_back(i + 1);
  }
}

std::string_view LineMap::Line(size_t line) const {
  if (line >= starts_.size()) return {};
  return text_.substr(starts_[line], LineEnd(text_, starts_[line]) - starts_[line]);
}

size_t LineMap::OffsetOf(Position p, PositionEncoding encoding) const {
  if (p.line < 0) return 0;
  if (static_cast<size_t>(p.line) >= starts_.size()) return text_.size();
  const size_t start = starts_[static_cast<size_t>(p.line)];
  const size_t end = LineEnd(text_, start);
  size_t offset = start;
  for (int64_t units = 0; offset < end && units < p.character;) {
    size_t n = std::min(SequenceLength(static_cast<unsigned char>(text_[offset])), end - offset);
    // A four-byte character takes two UTF-16 units, a surrogate pair. If one follows "a",
    // character 2 falls inside it and yields offset 1, while character 3 yields offset 5.
    units += encoding == PositionEncoding::Utf8 ? static_cast<int64_t>(n) : (n == 4 ? 2 : 1);
    if (units > p.character) break;  // inside a character: its start
    offset += n;
  }
  return offset;
}

Position LineMap::PositionOf(size_t offset, PositionEncoding encoding) const {
  offset = std::min(offset, text_.size());
  auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const size_t line = static_cast<size_t>(it - starts_.begin()) - 1;
  const size_t start = starts_[line];
  // An offset within the line break is pulled back to the end of the line's text.
  const size_t end = std::min(offset, LineEnd(text_, start));
  return {static_cast<int64_t>(line), UnitsOf(text_.substr(start, end - start), encoding)};
}

int64_t UnitsOf(std::string_view utf8, PositionEncoding encoding) {
  if (encoding == PositionEncoding::Utf8) return static_cast<int64_t>(utf8.size());
  int64_t units = 0;
  for (size_t i = 0; i < utf8.size();) {
    // The length is capped so that a sequence cut short at the end does not run past the text.
    size_t n = std::min(SequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    units += n == 4 ? 2 : 1;
    i += n;
  }
  return units;
}

// Steps over whole code points by skipping continuation bytes. Column 1 or less gives 0, and a
// column past the end gives the line's full length.
int64_t UnitsOfColumn(std::string_view line, int64_t column, PositionEncoding encoding) {
  size_t offset = 0;
  for (int64_t c = 1; c < column && offset < line.size(); ++c) {
    ++offset;
    while (offset < line.size() && (static_cast<unsigned char>(line[offset]) & 0xC0) == 0x80) ++offset;
  }
  return UnitsOf(line.substr(0, offset), encoding);
}

}  // namespace vivivav::lsp
