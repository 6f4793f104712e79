/*
 * Sorts source text into classified lines and tells whether a byte lies in a comment. IndexSource
 * strips comments line by line, drops what is left blank and passes the rest to Classify.
 * InComment replays the same stripping from the top, because an open block comment is known only
 * from earlier lines.
 */
#include "app/lsp/source_index.h"

#include "app/lsp/text_position.h"
#include "core/common.h"
#include "defs/definition_line.h"
#include "source/loader.h"
#include "source/macros.h"
#include "source/track_lines.h"

namespace vivivav::lsp {

namespace {

bool IsBlank(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

// The first matching test wins; a line that passes none keeps the default kind, Header.
IndexedLine Classify(size_t number, const std::string& line) {
  IndexedLine entry;
  entry.line = number;
  if (IsIncludeLine(line)) {
    entry.kind = LineKind::Include;
    entry.name = IncludeName(line);
  } else if (line[0] == '$') {
    entry.kind = LineKind::Macro;
    entry.name = MacroNameOf(line);
  } else if (size_t letters = LetterRunLength(line); letters > 0) {
    TrackLineParts parts = SplitTrackLine(line, letters);
    entry.kind = LineKind::Track;
    entry.letters = parts.letters;
    entry.label = parts.label;
    entry.jump = parts.jump;
  } else if (DefinitionHead head = DefinitionHeadOf(line); !head.kind.empty()) {
    entry.kind = LineKind::Definition;
    entry.name = std::string(head.kind);
    entry.number = static_cast<int64_t>(RoundHalfEven(head.number));
  }
  return entry;
}

}  // namespace

// Null for a line that IndexSource dropped. The result points into lines, so changing that vector
// can invalidate it.
const IndexedLine* SourceIndex::At(size_t line) const {
  for (const auto& entry : lines)
    if (entry.line == line) return &entry;
  return nullptr;
}

SourceIndex IndexSource(const std::string& path, std::string_view text) {
  SourceIndex index;
  index.path = path;
  LineMap map(text);
  bool blockComment = false;
  for (size_t i = 0; i < map.LineCount(); ++i) {
    // Must run before the blank test, as blockComment carries over lines that end up empty too.
    std::string line = StripComments(std::string(map.Line(i)), blockComment);
    if (IsBlank(line)) continue;
    index.lines.push_back(Classify(i, line));
  }
  return index;
}

bool InComment(std::string_view text, size_t line, size_t offset, bool trackLine) {
  LineMap map(text);
  bool blockComment = false;
  for (size_t i = 0; i < line && i < map.LineCount(); ++i) StripComments(std::string(map.Line(i)), blockComment);
  std::string_view current = map.Line(line);
  // Takes in the byte at offset itself; an offset past the end takes the entire line.
  std::string prefix(current.substr(0, std::min(offset + 1, current.size())));
  const bool cut = prefix.find(';') != std::string::npos;
  const std::string kept = StripComments(prefix, blockComment);
  if (trackLine && kept.find('/') != std::string::npos) return true;
  return cut || blockComment || (prefix.size() >= 2 && prefix.compare(prefix.size() - 2, 2, "*/") == 0);
}

}  // namespace vivivav::lsp
