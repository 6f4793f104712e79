// What the answers to an editor's questions look up in a document: the cursor, the reference or
// macro use at it, and the lines that define what it names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/lsp/features.h"
#include "app/lsp/source_walk.h"

namespace vivivav::lsp {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The cursor as a line and a byte offset into it.
struct Cursor {
  size_t line = 0, offset = 0;
  std::string_view text;  // the line
};

Cursor CursorOf(const FeatureContext& context, const std::string& text, Position position);
// Where the cursor is: the document's line entry, or nothing on a blank line or in a comment.
const IndexedLine* EntryAt(const SourceWalk& walk, const Cursor& cursor);

// The range of bytes `from` to `to` of a line of a file (the whole line by default), and its location.
nlohmann::json LineRange(const IndexedFile& file, size_t line, PositionEncoding encoding, size_t from = 0,
                         size_t to = std::string::npos);
nlohmann::json LocationOf(const IndexedFile& file, size_t line, PositionEncoding encoding);
std::string LineText(const IndexedFile& file, size_t line);
// "song.mml:3": the file's name and the 1-based line.
std::string FileLabel(const WalkedLine& w);

// A reference to a definition in a track: "@v3", "EP2", "EN1", "MP0", "@@4", "DL1".
struct Reference {
  std::string kind;  // the definition kind it names ("@v", "@EP", ...)
  int64_t number = 0;
  size_t begin = 0, end = 0;
};
// The commands that name a definition, as written, with the kind each names.
extern const std::array<std::pair<std::string_view, std::string_view>, 6> kReferences;
std::optional<Reference> ReferenceAt(std::string_view line, size_t offset);

// A macro used at the cursor: a named one ("$bass") anywhere, or an upper-case letter of a track
// line's text that is no guard token.
struct MacroUse {
  std::string name;
  size_t begin = 0, end = 0;
};
std::optional<MacroUse> MacroUseAt(const ConversionFacts& facts, const IndexedLine& entry, std::string_view line,
                                   size_t offset);

// The "$" line that defines a macro, the definition line of a kind and number, and what the
// output made of that definition.
std::optional<WalkedLine> MacroDefinition(const SourceWalk& walk, const std::string& name);
std::optional<WalkedLine> DefinitionLine(const SourceWalk& walk, const std::string& kind, int64_t number);
const DefinitionFact* OutputDefinition(const ConversionFacts* facts, const std::string& kind, int64_t number);

}  // namespace vivivav::lsp
