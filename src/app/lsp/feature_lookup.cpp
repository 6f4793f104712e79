/*
 * Resolves what stands under the cursor and where it is defined. A protocol position becomes a
 * line and byte offset, the offset is matched against reference commands and macro names, and the
 * resulting name or number is searched for in the walk's lines or the conversion facts. Offsets
 * stay in bytes throughout; only the ranges sent back are converted to the client's encoding.
 */
#include "app/lsp/feature_lookup.h"

#include <algorithm>

#include "app/lsp/protocol.h"
#include "music/command_table.h"
#include "platform/paths.h"

namespace vivivav::lsp {

using nlohmann::json;

namespace {

// Steps on by one byte after each hit, so overlapping occurrences of a token are found too.
bool InGuardToken(std::string_view line, size_t offset) {
  for (std::string_view token : MacroGuardTokens)
    for (size_t at = line.find(token); at != std::string_view::npos; at = line.find(token, at + 1))
      if (offset >= at && offset < at + token.size()) return true;
  return false;
}

}  // namespace

// Each pair is the command as a track writes it and the kind as its definition line names it:
// "@@4" refers to "@" number 4, "EP2" to "@EP" number 2.
const std::array<std::pair<std::string_view, std::string_view>, 6> kReferences = {
    {{"@@", "@"}, {"@v", "@v"}, {"EP", "@EP"}, {"EN", "@EN"}, {"MP", "@MP"}, {"DL", "@DL"}}};

Cursor CursorOf(const FeatureContext& context, const std::string& text, Position position) {
  LineMap map(text);
  Cursor c;
  c.line = static_cast<size_t>(std::max<int64_t>(0, position.line));
  c.text = map.Line(c.line);
  const size_t lineStart = map.OffsetOf({position.line, 0}, context.encoding);
  c.offset = map.OffsetOf(position, context.encoding) - lineStart;
  return c;
}

json LineRange(const IndexedFile& file, size_t line, PositionEncoding encoding, size_t from, size_t to) {
  LineMap map(file.text);
  std::string_view text = map.Line(line);
  // Clamping `to` first lets the default npos mean the end of the line, and keeps `from` from
  // passing it.
  to = std::min(to, text.size());
  from = std::min(from, to);
  return RangeJson({static_cast<int64_t>(line), UnitsOf(text.substr(0, from), encoding)},
                   {static_cast<int64_t>(line), UnitsOf(text.substr(0, to), encoding)});
}

json LocationOf(const IndexedFile& file, size_t line, PositionEncoding encoding) {
  return {{"uri", file.uri}, {"range", LineRange(file, line, encoding)}};
}

// Reads the line from the left, reference by reference. In "c@v12" the match begins at 1 and ends
// at 5, so offsets 1 to 4 give kind "@v" and number 12, while offset 5, just past the digits,
// gives nothing. A command with no digit after it is not a reference.
std::optional<Reference> ReferenceAt(std::string_view line, size_t offset) {
  for (size_t i = 0; i < line.size();) {
    bool matched = false;
    for (const auto& [written, kind] : kReferences) {
      if (line.substr(i, written.size()) != written) continue;
      size_t j = i + written.size();
      if (j >= line.size() || !IsDigit(line[j])) continue;
      while (j < line.size() && IsDigit(line[j])) ++j;
      if (offset >= i && offset < j)
        return Reference{std::string(kind),
                         std::stoll(std::string(line.substr(i + written.size(), j - i - written.size()))), i, j};
      i = j;
      matched = true;
      break;
    }
    if (!matched) ++i;
  }
  return std::nullopt;
}

std::optional<MacroUse> MacroUseAt(const ConversionFacts& facts, const IndexedLine& entry, std::string_view line,
                                   size_t offset) {
  std::optional<MacroUse> best;
  for (const auto& [name, text] : facts.named) {
    if (name.empty()) continue;
    // Every occurrence of every name is tested and the longest one covering the offset wins, so
    // "$bassline" is not taken for "$bass".
    for (size_t at = line.find(name); at != std::string_view::npos; at = line.find(name, at + 1))
      if (offset >= at && offset < at + name.size() && (!best || name.size() > best->name.size()))
        best = MacroUse{name, at, at + name.size()};
  }
  if (best || entry.kind != LineKind::Track || offset >= line.size()) return best;
  const char c = line[offset];
  // The range check has to come first, as it keeps the index into letterMacros within A to Z.
  if (c < 'A' || c > 'Z' || facts.letterMacros[c - 'A'].empty()) return std::nullopt;
  // The leading letters of a track line name its tracks and are not macro uses.
  if (offset < entry.letters.size() || InGuardToken(line, offset)) return std::nullopt;
  return MacroUse{std::string(1, c), offset, offset + 1};
}

// The "$" line of a macro: the last one of a letter (it replaces those before), the first of a
// name (expansion takes the names in order, so a later one of the same name finds nothing left).
std::optional<WalkedLine> MacroDefinition(const SourceWalk& walk, const std::string& name) {
  std::optional<WalkedLine> found;
  for (const auto& w : walk.Lines()) {
    if (w.line->kind != LineKind::Macro || w.line->name != name) continue;
    found = w;
    // A one-letter name runs through all lines, so the last definition stays in `found`; a longer
    // name stops at its first.
    if (name.size() > 1) break;
  }
  return found;
}

std::optional<WalkedLine> DefinitionLine(const SourceWalk& walk, const std::string& kind, int64_t number) {
  for (const auto& w : walk.Lines())
    if (w.line->kind == LineKind::Definition && w.line->name == kind && w.line->number == number) return w;
  return std::nullopt;
}

const DefinitionFact* OutputDefinition(const ConversionFacts* facts, const std::string& kind, int64_t number) {
  if (!facts) return nullptr;
  // Searches by the source's number: one output definition can carry several old numbers, and its
  // own number may differ from them.
  for (const auto& d : facts->definitions)
    if (d.kind == kind && std::find(d.oldNumbers.begin(), d.oldNumbers.end(), number) != d.oldNumbers.end()) return &d;
  return nullptr;
}

std::string LineText(const IndexedFile& file, size_t line) { return std::string(LineMap(file.text).Line(line)); }

// "song.mml:3": the file's name and the 1-based line.
std::string FileLabel(const WalkedLine& w) {
  return PathToUtf8(PathFromUtf8(w.file->path).filename()) + ":" + std::to_string(w.line->line + 1);
}

// Where the cursor is: the file's line entry, or nothing on a blank line or in a comment.
const IndexedLine* EntryAt(const SourceWalk& walk, const Cursor& cursor) {
  // Only the root file is consulted, since the cursor always lies in the open document. Whether
  // the line is a track line is passed on because it affects what counts as a comment.
  const IndexedLine* entry = walk.Root().index.At(cursor.line);
  if (!entry || InComment(walk.Root().text, cursor.line, cursor.offset, entry->kind == LineKind::Track)) return nullptr;
  return entry;
}

}  // namespace vivivav::lsp
