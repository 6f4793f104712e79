/*
 * Builds the JSON answers for hover, go-to-definition, document symbols and completion in an open
 * document. The requests that take a position walk the source, turn the position into a byte
 * offset in the root's line, and let the kind of that line decide what to look up. Source lines
 * supply definitions and locations, while the optional conversion facts supply macro texts and
 * output numbers, so answers shrink when there are none. Note hovers take two steps: NotePlaceAt
 * gives the line and column of the note, and NoteHover renders the facts found for it.
 * DocumentSymbols indexes the document's own text without a walk.
 */
#include "app/lsp/features.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "app/lsp/command_help.h"
#include "app/lsp/protocol.h"
#include "app/lsp/source_walk.h"
#include "core/common.h"
#include "music/command_table.h"
#include "platform/paths.h"

namespace vivivav::lsp {

using nlohmann::json;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The cursor as a line and a byte offset into it.
struct Cursor {
  // Zero-based line, and bytes from the start of that line rather than protocol units.
  size_t line = 0, offset = 0;
  std::string_view text;  // the line
};

Cursor CursorOf(const FeatureContext& context, const std::string& text, Position position) {
  LineMap map(text);
  Cursor c;
  c.line = static_cast<size_t>(std::max<int64_t>(0, position.line));
  c.text = map.Line(c.line);
  // Both offsets count from the start of the whole text, so subtracting the line's start leaves
  // the byte offset within the line.
  const size_t lineStart = map.OffsetOf({position.line, 0}, context.encoding);
  c.offset = map.OffsetOf(position, context.encoding) - lineStart;
  return c;
}

// Takes bytes and returns protocol units, counted by measuring the prefix of the line up to each
// end. Both ends are clamped to the line, so npos means its end and a `from` beyond `to` gives an
// empty range.
json LineRange(const IndexedFile& file, size_t line, PositionEncoding encoding, size_t from = 0,
               size_t to = std::string::npos) {
  LineMap map(file.text);
  std::string_view text = map.Line(line);
  to = std::min(to, text.size());
  from = std::min(from, to);
  return RangeJson({static_cast<int64_t>(line), UnitsOf(text.substr(0, from), encoding)},
                   {static_cast<int64_t>(line), UnitsOf(text.substr(0, to), encoding)});
}

json LocationOf(const IndexedFile& file, size_t line, PositionEncoding encoding) {
  return {{"uri", file.uri}, {"range", LineRange(file, line, encoding)}};
}

// A reference to a definition in a track: "@v3", "EP2", "EN1", "MP0", "@@4", "DL1".
struct Reference {
  std::string kind;  // the definition kind it names ("@v", "@EP", ...)
  int64_t number = 0;
  // Bytes of the line with `end` excluded, digits included: "EP2" at the start of a line spans 0
  // to 3.
  size_t begin = 0, end = 0;
};

// Left is what a track writes, right the name of the definition line it points to. CompletionAt
// uses the same table backwards from the cursor, so a new command added here works for both.
constexpr std::pair<std::string_view, std::string_view> kReferences[] = {{"@@", "@"},   {"@v", "@v"},  {"EP", "@EP"},
                                                                         {"EN", "@EN"}, {"MP", "@MP"}, {"DL", "@DL"}};

// Scans from the start of the line instead of outward from the cursor, so a cursor on a digit
// finds the command in front of it. With "l8EP12", offsets 2 to 5 all give kind "@EP" and number
// 12, with the span 2 to 6.
std::optional<Reference> ReferenceAt(std::string_view line, size_t offset) {
  for (size_t i = 0; i < line.size();) {
    bool matched = false;
    for (const auto& [written, kind] : kReferences) {
      if (line.substr(i, written.size()) != written) continue;
      size_t j = i + written.size();
      // A bare command without a number names nothing; the remaining pairs are still tried at this
      // place.
      if (j >= line.size() || !IsDigit(line[j])) continue;
      while (j < line.size() && IsDigit(line[j])) ++j;
      if (offset >= i && offset < j)
        return Reference{std::string(kind),
                         std::stoll(std::string(line.substr(i + written.size(), j - i - written.size()))), i, j};
      // Continues behind the digits, so no byte belongs to two references.
      i = j;
      matched = true;
      break;
    }
    if (!matched) ++i;
  }
  return std::nullopt;
}

// A macro used at the cursor: a named one ("$bass") anywhere, or an upper-case letter of a track
// line's text that is no guard token.
struct MacroUse {
  std::string name;
  size_t begin = 0, end = 0;
};

// Tells whether the offset lies inside any occurrence of a guard token, whose capitals must not be
// read as letter macros.
bool InGuardToken(std::string_view line, size_t offset) {
  for (std::string_view token : MacroGuardTokens)
    for (size_t at = line.find(token); at != std::string_view::npos; at = line.find(token, at + 1))
      if (offset >= at && offset < at + token.size()) return true;
  return false;
}

// Named macros are looked for first and on any kind of line; a single capital counts only on a
// track line and only if that letter has a macro text. Without the longest-name rule, "$bass"
// could hide "$bassline" depending on the order of the facts.
std::optional<MacroUse> MacroUseAt(const ConversionFacts& facts, const IndexedLine& entry, std::string_view line,
                                   size_t offset) {
  std::optional<MacroUse> best;
  for (const auto& [name, text] : facts.named) {
    if (name.empty()) continue;
    for (size_t at = line.find(name); at != std::string_view::npos; at = line.find(name, at + 1))
      if (offset >= at && offset < at + name.size() && (!best || name.size() > best->name.size()))
        best = MacroUse{name, at, at + name.size()};
  }
  // Past this line no named macro was found and the offset is inside a track line, so reading
  // line[offset] is within bounds.
  if (best || entry.kind != LineKind::Track || offset >= line.size()) return best;
  const char c = line[offset];
  if (c < 'A' || c > 'Z' || facts.letterMacros[c - 'A'].empty()) return std::nullopt;
  // In a line starting with "AB", offsets 0 and 1 are the track letters, even if A or B is also a
  // macro.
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
    // The facts key letter macros by one character and named ones with their "$", so the length
    // alone tells the two apart.
    if (name.size() > 1) break;
  }
  return found;
}

// The first matching line in walk order wins, wherever it stands, and the caller gets its file
// along with it.
std::optional<WalkedLine> DefinitionLine(const SourceWalk& walk, const std::string& kind, int64_t number) {
  for (const auto& w : walk.Lines())
    if (w.line->kind == LineKind::Definition && w.line->name == kind && w.line->number == number) return w;
  return std::nullopt;
}

// Maps a number as the source writes it to the definition in the output. Null means either that
// there are no facts or that no output definition lists this number.
const DefinitionFact* OutputDefinition(const ConversionFacts* facts, const std::string& kind, int64_t number) {
  if (!facts) return nullptr;
  for (const auto& d : facts->definitions)
    if (d.kind == kind && std::find(d.oldNumbers.begin(), d.oldNumbers.end(), number) != d.oldNumbers.end()) return &d;
  return nullptr;
}

std::string LineText(const IndexedFile& file, size_t line) { return std::string(LineMap(file.text).Line(line)); }

// "song.mml:3": the file's name and the 1-based line.
std::string FileLabel(const WalkedLine& w) {
  return PathToUtf8(PathFromUtf8(w.file->path).filename()) + ":" + std::to_string(w.line->line + 1);
}

std::string Fenced(const std::string& text) { return "```\n" + text + "\n```"; }

json HoverJson(const std::string& markdown, const json& range) {
  return {{"contents", {{"kind", "markdown"}, {"value", markdown}}}, {"range", range}};
}

// Needs context.facts to be set, which HoverAt checks before calling. A one-character name indexes
// letterMacros directly and so must be a capital from A to Z; longer names are searched among the
// named macros.
std::string MacroHover(const FeatureContext& context, const SourceWalk& walk, const std::string& name) {
  const ConversionFacts& facts = *context.facts;
  std::string text;
  if (name.size() == 1) {
    text = facts.letterMacros[name[0] - 'A'];
  } else {
    for (const auto& [n, t] : facts.named)
      if (n == name) {
        text = t;
        break;
      }
  }
  auto expansion = facts.expansions.find(name);
  std::string md = (context.english ? "**macro** `" : "**マクロ** `") + name + "`\n\n" + Fenced(text);
  // The expansion is shown only when it says more than the text itself; a difference in outer
  // blanks doesn't count.
  if (expansion != facts.expansions.end() && TrimBlanks(expansion->second) != TrimBlanks(text))
    md += (context.english ? "\n\nexpands to\n\n" : "\n\n展開すると\n\n") + Fenced(expansion->second);
  if (auto def = MacroDefinition(walk, name))
    md += "\n\n" + std::string(context.english ? "defined at " : "定義: ") + FileLabel(*def);
  return md;
}

// Shows the source line with its place, then the form it took in the output. The second part is
// left out without facts or when the output holds no such definition, so the hover still works
// before a conversion has succeeded.
std::string DefinitionHover(const FeatureContext& context, const SourceWalk& walk, const std::string& kind,
                            int64_t number) {
  const bool en = context.english;
  std::string md = "**" + kind + std::to_string(number) + "**";
  std::optional<WalkedLine> def = DefinitionLine(walk, kind, number);
  if (!def) return md + (en ? ": not defined" : ": 定義がありません");
  md += "\n\n" + Fenced(TrimBlanks(LineText(*def->file, def->line->line))) + "\n\n" + (en ? "defined at " : "定義: ") +
        FileLabel(*def);
  if (kind == "@DL") return md;
  // The output may have renumbered the definition, so its own number is printed, not the one asked
  // for.
  if (const DefinitionFact* out = OutputDefinition(context.facts, kind, number))
    md += "\n\n" + std::string(en ? "in the output: " : "出力では: ") + "`" + out->kind + std::to_string(out->number) +
          "`\n\n" + Fenced(out->outLine);
  return md;
}

// Where the cursor is: the file's line entry, or nothing on a blank line or in a comment.
const IndexedLine* EntryAt(const SourceWalk& walk, const Cursor& cursor) {
  const IndexedLine* entry = walk.Root().index.At(cursor.line);
  if (!entry || InComment(walk.Root().text, cursor.line, cursor.offset, entry->kind == LineKind::Track)) return nullptr;
  return entry;
}

}  // namespace

// The order of the cases matters. Include and definition lines answer for the whole line, the head
// of a macro line describes the macro itself, and only then is the text under the cursor searched,
// first for a reference and then for a macro use. Null means there is nothing to show.
json HoverAt(const FeatureContext& context, Position position) {
  SourceWalk walk(context);
  const Cursor cursor = CursorOf(context, walk.Root().text, position);
  const IndexedLine* entry = EntryAt(walk, cursor);
  if (!entry) return nullptr;
  const IndexedFile& root = walk.Root();
  auto range = [&](size_t from, size_t to) { return LineRange(root, cursor.line, context.encoding, from, to); };
  if (entry->kind == LineKind::Include) {
    std::optional<std::string> target = walk.IncludeTarget(entry->name, root);
    return HoverJson(
        "`#INCLUDE` " + (target ? "`" + *target + "`" : std::string(context.english ? "not found" : "見つかりません")),
        range(0, cursor.text.size()));
  }
  if (entry->kind == LineKind::Definition)
    return HoverJson(DefinitionHover(context, walk, entry->name, entry->number), range(0, cursor.text.size()));
  // Covers the "$" and the name at the head of the line; further right the cursor is in the
  // macro's text and falls through to the searches below.
  if (context.facts && entry->kind == LineKind::Macro && cursor.offset < entry->name.size() + 1) {
    const std::string& name = entry->name;
    // A letter macro's name is stored without its "$", so one byte is added: "A" highlights 0 to 2
    // for "$A". A longer name already includes it: "$bass" highlights 0 to 5.
    if (!name.empty()) return HoverJson(MacroHover(context, walk, name), range(0, name.size() + (name.size() == 1)));
  }
  if (entry->kind != LineKind::Track && entry->kind != LineKind::Macro) return nullptr;
  // Goes before the macro search, or the E of "EP2" could be explained as a letter macro.
  if (auto ref = ReferenceAt(cursor.text, cursor.offset))
    return HoverJson(DefinitionHover(context, walk, ref->kind, ref->number), range(ref->begin, ref->end));
  if (context.facts)
    if (auto use = MacroUseAt(*context.facts, *entry, cursor.text, cursor.offset))
      return HoverJson(MacroHover(context, walk, use->name), range(use->begin, use->end));
  return nullptr;
}

// Follows the same line kinds and the same order of searches as HoverAt, so a jump leads to the
// place the hover names. A definition line itself has no target, and an include leads to the start
// of its file.
json DefinitionAt(const FeatureContext& context, Position position) {
  SourceWalk walk(context);
  const Cursor cursor = CursorOf(context, walk.Root().text, position);
  const IndexedLine* entry = EntryAt(walk, cursor);
  if (!entry) return nullptr;
  const IndexedFile& root = walk.Root();
  if (entry->kind == LineKind::Include) {
    std::optional<std::string> target = walk.IncludeTarget(entry->name, root);
    if (!target) return nullptr;
    return {{"uri", context.store.UriFor(*target)}, {"range", RangeJson({}, {})}};
  }
  if (entry->kind != LineKind::Track && entry->kind != LineKind::Macro) return nullptr;
  if (auto ref = ReferenceAt(cursor.text, cursor.offset)) {
    if (auto def = DefinitionLine(walk, ref->kind, ref->number))
      return LocationOf(*def->file, def->line->line, context.encoding);
    // Stops here instead of trying macros: the text is a reference, merely one without a
    // definition.
    return nullptr;
  }
  if (context.facts)
    if (auto use = MacroUseAt(*context.facts, *entry, cursor.text, cursor.offset)) {
      if (auto def = MacroDefinition(walk, use->name)) return LocationOf(*def->file, def->line->line, context.encoding);
      return nullptr;
    }
  // "@JUMPn" goes, in each of its tracks, to the first line of that track with "@LABELn", as the
  // walk of the track's lines looks for it.
  if (entry->kind == LineKind::Track && entry->jump >= 0) {
    // Each track letter looks for its own label line, so a jump written for several tracks may
    // have several targets. If tracks A and B both find the same line, it is added once and the
    // answer is a plain location instead of an array.
    json targets = json::array();
    for (char letter : entry->letters) {
      for (const auto& w : walk.Lines()) {
        if (w.line->kind != LineKind::Track || w.line->letters.find(letter) == std::string::npos) continue;
        if (w.line->label != entry->jump) continue;
        json location = LocationOf(*w.file, w.line->line, context.encoding);
        if (std::find(targets.begin(), targets.end(), location) == targets.end()) targets.push_back(location);
        // Only the first label line of this letter counts, so the search moves on to the next
        // letter.
        break;
      }
    }
    if (!targets.empty()) return targets.size() == 1 ? targets[0] : targets;
  }
  return nullptr;
}

// Gives the 1-based line and code-point column of a character that could belong to a note, or
// nothing. This is only a filter by character: a digit of another command passes too, so the
// caller still has to find out whether a note is there.
std::optional<std::pair<int64_t, int64_t>> NotePlaceAt(const FeatureContext& context, Position position) {
  SourceWalk walk(context);
  const Cursor cursor = CursorOf(context, walk.Root().text, position);
  const IndexedLine* entry = EntryAt(walk, cursor);
  if (!entry || (entry->kind != LineKind::Track && entry->kind != LineKind::Macro)) return std::nullopt;
  // At the end of the line there is no character to look at.
  if (cursor.offset >= cursor.text.size()) return std::nullopt;
  // A note letter, or its sign or length.
  const char c = cursor.text[cursor.offset];
  if (!std::strchr("abcdefgrwn+-0123456789.^%,", c)) return std::nullopt;
  return std::make_pair(static_cast<int64_t>(cursor.line) + 1,
                        static_cast<int64_t>(Utf8Length(cursor.text.substr(0, cursor.offset))) + 1);
}

namespace {

std::string NoteMarkdown(const NoteFacts& note, bool en) {
  // Position 250 gives measure 250 / 192 + 1 = 2 with 58 left over; 58 / 48 + 1 is beat 2 and 10
  // remain, so the text reads "2:2 + 10/48".
  const int32_t measure = note.position / 192 + 1;
  const int32_t within = note.position % 192;
  // Beats are quarter notes (48 of the 192 parts of a measure).
  std::string beat = std::to_string(within / 48 + 1);
  if (within % 48) beat += " + " + std::to_string(within % 48) + "/48";
  std::string md = "**" + note.note + "** " + (en ? "in track " : "トラック") + note.track + "\n\n" +
                   (en ? "octave " : "オクターブ ") + std::to_string(note.octave) + " · " +
                   (en ? "length `" : "長さ `") + note.length + "`" +
                   (note.defaultLength ? (en ? " (default)" : " (既定)") : "") + " = " + std::to_string(note.ticks) +
                   (en ? " ticks" : " tick") + " · " + (en ? "at " : "位置 ") + std::to_string(measure) + ":" + beat +
                   (en ? " (measure:beat)" : " (小節:拍)");
  if (!note.inForce.empty()) {
    md += "\n\n" + std::string(en ? "in force (numbers as in the output): " : "有効な設定 (番号は出力のもの): ");
    for (size_t i = 0; i < note.inForce.size(); ++i) md += (i ? " " : "") + ("`" + note.inForce[i] + "`");
  }
  return md;
}

}  // namespace

// Expects at least one note, because the range comes from the first, and a 1-based line of the
// document's current text. Several notes, as when one place in the source sounds more than once,
// are joined with a rule between them.
json NoteHover(const FeatureContext& context, const std::vector<NoteFacts>& notes, int64_t line) {
  std::string md;
  for (const auto& note : notes) md += (md.empty() ? "" : "\n\n---\n\n") + NoteMarkdown(note, context.english);
  const NoteFacts& first = notes.front();
  const std::string_view text = LineMap(*context.doc.text).Line(static_cast<size_t>(line - 1));
  return HoverJson(md, RangeJson({line - 1, UnitsOfColumn(text, first.column, context.encoding)},
                                 {line - 1, UnitsOfColumn(text, first.endColumn, context.encoding)}));
}

namespace {

// The name has no range of its own here, so range and selectionRange are equal, which satisfies
// the protocol's rule that the second lies within the first.
json Symbol(const std::string& name, const std::string& detail, int kind, const json& range,
            json children = json::array()) {
  json s = {
      {"name", name}, {"kind", kind}, {"range", range}, {"selectionRange", range}, {"children", std::move(children)}};
  if (!detail.empty()) s["detail"] = detail;
  return s;
}

namespace SymbolKind {
// These are the protocol's SymbolKind numbers; the editor picks its icons by them.
constexpr int Module = 2, Namespace = 3, Function = 12, Constant = 14, Key = 20;
}

}  // namespace

// Lists tracks, then macros, then definitions grouped by kind. Only the document's own lines are
// indexed, since symbol ranges must lie in the requested document. The path is dereferenced
// unchecked, so the document must have one.
json DocumentSymbols(const FeatureContext& context) {
  const std::string& text = *context.doc.text;
  IndexedFile file;
  file.path = *context.doc.path;
  file.uri = context.doc.uri;
  file.text = text;
  file.index = IndexSource(file.path, text);
  const PositionEncoding enc = context.encoding;
  json symbols = json::array();
  // Tracks in order of first appearance, each from its first line to its last, with its labels.
  std::string order;
  for (const auto& e : file.index.lines)
    if (e.kind == LineKind::Track)
      for (char c : e.letters)
        if (order.find(c) == std::string::npos) order += c;
  for (char letter : order) {
    // `first` starts at the largest value so that std::min takes the first line found. Each letter
    // in `order` came from a track line, so at least one line matches and the value never survives
    // the loop.
    size_t first = std::string::npos, last = 0, lines = 0;
    json labels = json::array();
    for (const auto& e : file.index.lines) {
      if (e.kind != LineKind::Track || e.letters.find(letter) == std::string::npos) continue;
      first = std::min(first, e.line);
      last = e.line;
      ++lines;
      if (e.label >= 0)
        labels.push_back(Symbol("@LABEL" + std::to_string(e.label), "", SymbolKind::Key, LineRange(file, e.line, enc)));
    }
    // Runs from the start of the first line to the end of the last. Lines of other tracks in
    // between are included, so the ranges of interleaved tracks overlap.
    json range = RangeJson(LineMap(text).PositionOf(LineMap(text).OffsetOf({static_cast<int64_t>(first), 0}, enc), enc),
                           PositionFrom(LineRange(file, last, enc)["end"]));
    const std::string detail = std::to_string(first + 1) + "-" + std::to_string(last + 1) + " (" +
                               std::to_string(lines) + (context.english ? " lines)" : "行)");
    symbols.push_back(Symbol(std::string(context.english ? "track " : "トラック ") + letter, detail, SymbolKind::Module,
                             range, std::move(labels)));
  }
  for (const auto& e : file.index.lines)
    if (e.kind == LineKind::Macro && !e.name.empty())
      symbols.push_back(
          Symbol(e.name.size() == 1 ? "$" + e.name : e.name, "", SymbolKind::Function, LineRange(file, e.line, enc)));
  // Definitions grouped by kind, in the order the output writes the kinds.
  for (std::string_view kind : {"@EP", "@MP", "@EN", "@v", "@", "@N", "@FM", "@DL"}) {
    json children = json::array();
    size_t first = std::string::npos, last = 0;
    for (const auto& e : file.index.lines) {
      if (e.kind != LineKind::Definition || e.name != kind) continue;
      first = std::min(first, e.line);
      last = e.line;
      children.push_back(
          Symbol(e.name + std::to_string(e.number), "", SymbolKind::Constant, LineRange(file, e.line, enc)));
    }
    // Kinds the document doesn't define get no group; this also keeps the unset `first` out of the
    // range below.
    if (children.empty()) continue;
    json range =
        RangeJson(PositionFrom(LineRange(file, first, enc)["start"]), PositionFrom(LineRange(file, last, enc)["end"]));
    symbols.push_back(Symbol(std::string(kind), "", SymbolKind::Namespace, range, std::move(children)));
  }
  return symbols;
}

namespace {

namespace CompletionKind {
// Completion items have their own numbering in the protocol: Function is 3 here but 12 among the
// symbol kinds.
constexpr int Function = 3, Keyword = 14, Constant = 21;
}

// Uses a textEdit with an explicit range, so accepting the item replaces what was typed instead of
// leaving the editor to guess the word's start around "$" and "@".
json Item(const std::string& label, const std::string& detail, int kind, const json& range, const std::string& insert) {
  json item = {{"label", label}, {"kind", kind}, {"textEdit", {{"range", range}, {"newText", insert}}}};
  if (!detail.empty()) item["detail"] = detail;
  return item;
}

}  // namespace

// Looks backwards from the cursor and offers one kind of item: macro names after "$", defined
// numbers after a reference command, otherwise commands. The first two return even when their list
// is empty, so commands never appear in those places. It needs no conversion facts, only the
// source lines.
json CompletionAt(const FeatureContext& context, Position position) {
  SourceWalk walk(context);
  const IndexedFile& root = walk.Root();
  const Cursor cursor = CursorOf(context, root.text, position);
  const IndexedLine* entry = root.index.At(cursor.line);
  const bool trackLine = entry && entry->kind == LineKind::Track;
  // Tests the character before the cursor, because typing continues from it; at the start of a
  // line there is none and completion goes on.
  if (cursor.offset > 0 && InComment(root.text, cursor.line, cursor.offset - 1, trackLine)) return json::array();
  const std::string_view before = cursor.text.substr(0, cursor.offset);
  auto range = [&](size_t from) { return LineRange(root, cursor.line, context.encoding, from, cursor.offset); };
  json items = json::array();
  // Macro names after "$".
  size_t word = before.size();
  while (word > 0 && (std::isalnum(static_cast<unsigned char>(before[word - 1])) || before[word - 1] == '_')) --word;
  // With "c4 $ba" typed, `word` stops at 4 and byte 3 is the "$", so the range starts at 3 and
  // "$ba" is replaced by a full name such as "$bass".
  if (word > 0 && before[word - 1] == '$') {
    std::vector<std::string> seen;
    for (const auto& w : walk.Lines()) {
      const std::string& name = w.line->name;
      // Letter macros are skipped by their length. Of several lines with the same name the first
      // is shown, the one MacroDefinition would also pick.
      if (w.line->kind != LineKind::Macro || name.size() < 2 || std::count(seen.begin(), seen.end(), name)) continue;
      seen.push_back(name);
      items.push_back(
          Item(name, TrimBlanks(LineText(*w.file, w.line->line)), CompletionKind::Function, range(word - 1), name));
    }
    return items;
  }
  // Defined numbers after a reference's command.
  size_t digits = before.size();
  while (digits > 0 && IsDigit(before[digits - 1])) --digits;
  for (const auto& [written, kind] : kReferences) {
    // The length test has to come first, as the unsigned subtraction would wrap otherwise. With
    // "EP1" typed, `digits` is 2 and the command fills bytes 0 to 2, so the range covers "EP1";
    // with only "EP" typed, it matches as well.
    if (digits < written.size() || before.substr(digits - written.size(), written.size()) != written) continue;
    std::vector<int64_t> seen;
    for (const auto& w : walk.Lines()) {
      if (w.line->kind != LineKind::Definition || w.line->name != kind) continue;
      // A number defined twice is offered once, with the line DefinitionLine would find.
      if (std::count(seen.begin(), seen.end(), w.line->number)) continue;
      seen.push_back(w.line->number);
      const std::string number = std::to_string(w.line->number);
      items.push_back(Item(std::string(written) + number, TrimBlanks(LineText(*w.file, w.line->line)),
                           CompletionKind::Constant, range(digits - written.size()), std::string(written) + number));
    }
    return items;
  }
  // Otherwise the commands, each once, in place of the letters typed so far.
  size_t start = before.size();
  while (start > 0 && (std::isalpha(static_cast<unsigned char>(before[start - 1])) || before[start - 1] == '@'))
    --start;
  std::vector<std::string_view> seen;
  for (const auto& row : CommandTable) {
    // The table can hold several rows for one command, and the first stands for them all. The list
    // isn't narrowed by the letters typed; that is left to the editor.
    if (std::count(seen.begin(), seen.end(), row.sString)) continue;
    seen.push_back(row.sString);
    const std::string command(row.sString);
    items.push_back(
        Item(command, CommandHelp(command, context.english), CompletionKind::Keyword, range(start), command));
  }
  return items;
}

}  // namespace vivivav::lsp
