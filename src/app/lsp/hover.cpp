/*
 * Builds hover answers in markdown, along two paths. The first, HoverAt, walks the document's
 * lines, finds the entry under the cursor and answers from the source text and, when there are
 * any, the facts of the last conversion. Where that gives null, NotePlaceAt decides whether the
 * character under the cursor could belong to a note and turns its position into a source line and
 * column. A conversion made for that request then finds the notes, and NoteHover renders them.
 * Every answer goes through HoverJson, which pairs the text with the range it applies to.
 */
#include <cstring>

#include "app/lsp/feature_lookup.h"
#include "app/lsp/features.h"
#include "app/lsp/protocol.h"
#include "core/common.h"

namespace vivivav::lsp {

using nlohmann::json;

namespace {

// The fence keeps markdown from reading characters of the music, such as `*` or `_`, as
// formatting.
std::string Fenced(const std::string& text) { return "```\n" + text + "\n```"; }

json HoverJson(const std::string& markdown, const json& range) {
  return {{"contents", {{"kind", "markdown"}, {"value", markdown}}}, {"range", range}};
}

// Needs context.facts, which it dereferences unchecked; HoverAt tests it before both calls. A
// one-character name is an index into letterMacros counted from 'A', so "C" reads element 2, and a
// longer name is searched for in the named list.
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
  // The expansion is shown only when it differs from the text by more than surrounding blanks;
  // otherwise the hover would print the same music twice.
  if (expansion != facts.expansions.end() && TrimBlanks(expansion->second) != TrimBlanks(text))
    md += (context.english ? "\n\nexpands to\n\n" : "\n\n展開すると\n\n") + Fenced(expansion->second);
  if (auto def = MacroDefinition(walk, name))
    md += "\n\n" + std::string(context.english ? "defined at " : "定義: ") + FileLabel(*def);
  return md;
}

std::string DefinitionHover(const FeatureContext& context, const SourceWalk& walk, const std::string& kind,
                            int64_t number) {
  const bool en = context.english;
  std::string md = "**" + kind + std::to_string(number) + "**";
  std::optional<WalkedLine> def = DefinitionLine(walk, kind, number);
  if (!def) return md + (en ? ": not defined" : ": 定義がありません");
  md += "\n\n" + Fenced(TrimBlanks(LineText(*def->file, def->line->line))) + "\n\n" + (en ? "defined at " : "定義: ") +
        FileLabel(*def);
  // For this kind the hover ends with the source line; the output is not searched.
  if (kind == "@DL") return md;
  if (const DefinitionFact* out = OutputDefinition(context.facts, kind, number))
    md += "\n\n" + std::string(en ? "in the output: " : "出力では: ") + "`" + out->kind + std::to_string(out->number) +
          "`\n\n" + Fenced(out->outLine);
  return md;
}

}  // namespace

// The order of the tests matters: include and definition lines answer for the whole line, a macro
// line first for its name, and only then is the music searched, for a reference before a macro
// use. References need no conversion, macro texts do.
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
  // A one-letter name takes up one byte more in the line than in entry->name, so for "A" offsets 0
  // and 1 count as the name and the range ends at 2.
  if (context.facts && entry->kind == LineKind::Macro && cursor.offset < entry->name.size() + 1) {
    const std::string& name = entry->name;
    if (!name.empty()) return HoverJson(MacroHover(context, walk, name), range(0, name.size() + (name.size() == 1)));
  }
  if (entry->kind != LineKind::Track && entry->kind != LineKind::Macro) return nullptr;
  if (auto ref = ReferenceAt(cursor.text, cursor.offset))
    return HoverJson(DefinitionHover(context, walk, ref->kind, ref->number), range(ref->begin, ref->end));
  if (context.facts)
    if (auto use = MacroUseAt(*context.facts, *entry, cursor.text, cursor.offset))
      return HoverJson(MacroHover(context, walk, use->name), range(use->begin, use->end));
  return nullptr;
}

std::optional<std::pair<int64_t, int64_t>> NotePlaceAt(const FeatureContext& context, Position position) {
  SourceWalk walk(context);
  const Cursor cursor = CursorOf(context, walk.Root().text, position);
  const IndexedLine* entry = EntryAt(walk, cursor);
  if (!entry || (entry->kind != LineKind::Track && entry->kind != LineKind::Macro)) return std::nullopt;
  // At the end of the line there is no character to read.
  if (cursor.offset >= cursor.text.size()) return std::nullopt;
  // A note letter, or its sign or length.
  const char c = cursor.text[cursor.offset];
  // Only a cheap filter that saves needless conversions: a character that passes may still belong
  // to no note, which FindNotes decides.
  if (!std::strchr("abcdefgrwn+-0123456789.^%,", c)) return std::nullopt;
  return std::make_pair(static_cast<int64_t>(cursor.line) + 1,
                        static_cast<int64_t>(Utf8Length(cursor.text.substr(0, cursor.offset))) + 1);
}

namespace {

// Example: position 300 is in measure 300 / 192 + 1 = 2 with 108 left over, which is beat 108 / 48
// + 1 = 3 and a rest of 12, shown as "2:3 + 12/48".
std::string NoteMarkdown(const NoteFacts& note, bool en) {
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

// `notes` must not be empty, since the range comes from the first one. Notes of further tracks are
// added below a rule. Columns are code points from 1 and become units of the editor's encoding
// here.
json NoteHover(const FeatureContext& context, const std::vector<NoteFacts>& notes, int64_t line) {
  std::string md;
  for (const auto& note : notes) md += (md.empty() ? "" : "\n\n---\n\n") + NoteMarkdown(note, context.english);
  const NoteFacts& first = notes.front();
  const std::string_view text = LineMap(*context.doc.text).Line(static_cast<size_t>(line - 1));
  return HoverJson(md, RangeJson({line - 1, UnitsOfColumn(text, first.column, context.encoding)},
                                 {line - 1, UnitsOfColumn(text, first.endColumn, context.encoding)}));
}

}  // namespace vivivav::lsp
