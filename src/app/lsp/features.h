// The answers to an editor's questions about a document: hover, go to definition, outline and
// completion, from its buffer text and what its last conversion knew.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "app/lsp/buffer_conversion.h"
#include "app/lsp/document_store.h"
#include "app/lsp/text_position.h"

namespace vivivav::lsp {

struct FeatureContext {
  const Document& doc;
  const ConversionFacts* facts;  // nothing before the first conversion
  const DocumentStore& store;
  PositionEncoding encoding;
  bool english;
};

// Each gives the protocol's result: null (or an empty list) where there is nothing to say.
nlohmann::json HoverAt(const FeatureContext& context, Position position);
nlohmann::json DefinitionAt(const FeatureContext& context, Position position);
nlohmann::json DocumentSymbols(const FeatureContext& context);
nlohmann::json CompletionAt(const FeatureContext& context, Position position);

// Where a note may stand at the cursor: its line (from 1) and column (code points from 1), when
// the cursor is on the music of a track line or a macro; nothing elsewhere. A conversion then
// finds the notes (FindNotes) and NoteHover says what they are.
std::optional<std::pair<int64_t, int64_t>> NotePlaceAt(const FeatureContext& context, Position position);
nlohmann::json NoteHover(const FeatureContext& context, const std::vector<NoteFacts>& notes, int64_t line);

}  // namespace vivivav::lsp
