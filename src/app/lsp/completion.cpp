/*
 * Answers a completion request from the text left of the cursor. Three cases are tried in order: a
 * macro name after "$", a defined number after a reference's command, and otherwise the whole
 * command table. The first case that fits returns its list even when it is empty, so commands are
 * not mixed into the other two.
 */
#include <algorithm>
#include <cctype>

#include "app/lsp/command_help.h"
#include "app/lsp/feature_lookup.h"
#include "app/lsp/features.h"
#include "core/common.h"
#include "music/command_table.h"

namespace vivivav::lsp {

using nlohmann::json;

namespace {

namespace CompletionKind {
// Values of CompletionItemKind in the Language Server Protocol; they choose the icon an editor
// shows.
constexpr int Function = 3, Keyword = 14, Constant = 21;
}

// The edit carries its own range, so the editor need not guess where a word with "$" or "@"
// begins.
json Item(const std::string& label, const std::string& detail, int kind, const json& range, const std::string& insert) {
  json item = {{"label", label}, {"kind", kind}, {"textEdit", {{"range", range}, {"newText", insert}}}};
  if (!detail.empty()) item["detail"] = detail;
  return item;
}

}  // namespace

json CompletionAt(const FeatureContext& context, Position position) {
  SourceWalk walk(context);
  const IndexedFile& root = walk.Root();
  const Cursor cursor = CursorOf(context, root.text, position);
  const IndexedLine* entry = root.index.At(cursor.line);
  const bool trackLine = entry && entry->kind == LineKind::Track;
  // Tests the character before the cursor, which at offset 0 does not exist.
  if (cursor.offset > 0 && InComment(root.text, cursor.line, cursor.offset - 1, trackLine)) return json::array();
  const std::string_view before = cursor.text.substr(0, cursor.offset);
  // Ends at the cursor, so text to its right is kept.
  auto range = [&](size_t from) { return LineRange(root, cursor.line, context.encoding, from, cursor.offset); };
  json items = json::array();
  // Macro names after "$".
  size_t word = before.size();
  while (word > 0 && (std::isalnum(static_cast<unsigned char>(before[word - 1])) || before[word - 1] == '_')) --word;
  // In "c $ab" the scan stops at 3, and the range starts at 2 so that the "$" is replaced along
  // with the name.
  if (word > 0 && before[word - 1] == '$') {
    std::vector<std::string> seen;
    for (const auto& w : walk.Lines()) {
      const std::string& name = w.line->name;
      // Only the first definition of a name is listed, and a name of one character is passed over.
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
    // The length is checked first, since the subtraction would wrap around below zero. The digits
    // typed are replaced but do not narrow the list.
    if (digits < written.size() || before.substr(digits - written.size(), written.size()) != written) continue;
    std::vector<int64_t> seen;
    for (const auto& w : walk.Lines()) {
      if (w.line->kind != LineKind::Definition || w.line->name != kind) continue;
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
  // For "c4@v" this stops after the 4, so "@v" is replaced. The cast is needed because isalpha is
  // undefined for negative values, which bytes of Japanese text can be.
  while (start > 0 && (std::isalpha(static_cast<unsigned char>(before[start - 1])) || before[start - 1] == '@'))
    --start;
  std::vector<std::string_view> seen;
  for (const auto& row : CommandTable) {
    // The table may hold a command in several rows; the first one stands for all.
    if (std::count(seen.begin(), seen.end(), row.sString)) continue;
    seen.push_back(row.sString);
    const std::string command(row.sString);
    items.push_back(
        Item(command, CommandHelp(command, context.english), CompletionKind::Keyword, range(start), command));
  }
  return items;
}

}  // namespace vivivav::lsp
