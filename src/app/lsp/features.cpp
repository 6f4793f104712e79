#include "app/lsp/features.h"
namespace vivivav::lsp {
nlohmann::json HoverAt(const FeatureContext&, Position) { return nullptr; }
nlohmann::json DefinitionAt(const FeatureContext&, Position) { return nullptr; }
nlohmann::json DocumentSymbols(const FeatureContext&) { return nlohmann::json::array(); }
nlohmann::json CompletionAt(const FeatureContext&, Position) { return nlohmann::json::array(); }
}  // namespace vivivav::lsp
