// The answers to an editor's questions about a document: hover, go to definition, outline and
// completion, from its buffer text and what its last conversion knew.
#pragma once

#include <nlohmann/json.hpp>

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

}  // namespace vivivav::lsp
