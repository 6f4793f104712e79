// The messages of a conversion as the protocol's diagnostics, file by file, and the book that
// merges what several open documents say about one file.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/lsp/buffer_conversion.h"
#include "app/lsp/document_store.h"

namespace vivivav::lsp {

// URI → array of diagnostics.
using DiagnosticsByUri = std::map<std::string, nlohmann::json>;

// Every occurrence of every message, at its range in its file; a message without a place stands
// at the start of the converted document. The root document's URI is always in the result.
DiagnosticsByUri DiagnosticsOf(const std::vector<ConversionMessage>& messages, const Document& root,
                               const DocumentStore& store, PositionEncoding encoding);

// What each converted document last said about each file, so that a file included by two open
// songs shows the diagnostics of both and a fixed one clears only its own.
class DiagnosticsBook {
 public:
  // Replaces what `root` says; returns the files whose merged diagnostics changed, with them.
  DiagnosticsByUri Replace(const std::string& root, const DiagnosticsByUri& diagnostics);
  DiagnosticsByUri Forget(const std::string& root) { return Replace(root, {}); }

 private:
  nlohmann::json Merged(const std::string& uri) const;
  std::map<std::string, std::map<std::string, nlohmann::json>> byFile_;  // uri → root → array
};

}  // namespace vivivav::lsp
