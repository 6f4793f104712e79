/*
 * Builds the editor's outline of one document as nested JSON symbols. DocumentSymbols indexes the
 * current buffer afresh, without following includes or needing a conversion, then passes over that
 * index for tracks, macros and definitions in turn. Tracks carry their labels as children, and
 * definition kinds carry their definitions.
 */
#include <algorithm>

#include "app/lsp/feature_lookup.h"
#include "app/lsp/features.h"
#include "app/lsp/protocol.h"

namespace vivivav::lsp {

using nlohmann::json;

namespace {

// The protocol wants selectionRange inside range; using the same value for both meets that. An
// empty detail is left out.
json Symbol(const std::string& name, const std::string& detail, int kind, const json& range,
            json children = json::array()) {
  json s = {
      {"name", name}, {"kind", kind}, {"range", range}, {"selectionRange", range}, {"children", std::move(children)}};
  if (!detail.empty()) s["detail"] = detail;
  return s;
}

namespace SymbolKind {
// Numbers fixed by the Language Server Protocol.
constexpr int Module = 2, Namespace = 3, Function = 12, Constant = 14, Key = 20;
}

}  // namespace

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
  // Letters keep the order in which they first occur: lines for "CA" and then "AB" give "CAB".
  for (const auto& e : file.index.lines)
    if (e.kind == LineKind::Track)
      for (char c : e.letters)
        if (order.find(c) == std::string::npos) order += c;
  for (char letter : order) {
    // Starting at npos lets std::min take the first match. One always exists here, because each
    // letter came from a track line.
    size_t first = std::string::npos, last = 0, lines = 0;
    json labels = json::array();
    for (const auto& e : file.index.lines) {
      if (e.kind != LineKind::Track || e.letters.find(letter) == std::string::npos) continue;
      first = std::min(first, e.line);
      last = e.line;
      ++lines;
      // A negative label means none. A label on a line shared by several letters is listed under
      // each of them.
      if (e.label >= 0)
        labels.push_back(Symbol("@LABEL" + std::to_string(e.label), "", SymbolKind::Key, LineRange(file, e.line, enc)));
    }
    json range = RangeJson(LineMap(text).PositionOf(LineMap(text).OffsetOf({static_cast<int64_t>(first), 0}, enc), enc),
                           PositionFrom(LineRange(file, last, enc)["end"]));
    // Shown from 1, while the index counts from 0: first 4, last 9 and three matching lines give
    // "5-10 (3 lines)". The count can be below the span, since lines between may belong to other
    // tracks.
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
    // A kind absent from the list above gets no symbol.
    json children = json::array();
    size_t first = std::string::npos, last = 0;
    for (const auto& e : file.index.lines) {
      if (e.kind != LineKind::Definition || e.name != kind) continue;
      first = std::min(first, e.line);
      last = e.line;
      children.push_back(
          Symbol(e.name + std::to_string(e.number), "", SymbolKind::Constant, LineRange(file, e.line, enc)));
    }
    // Must come before the range is built, as first is still npos when nothing matched.
    if (children.empty()) continue;
    // Spans from the first definition to the last, so groups of different kinds can overlap when
    // their lines are interleaved.
    json range =
        RangeJson(PositionFrom(LineRange(file, first, enc)["start"]), PositionFrom(LineRange(file, last, enc)["end"]));
    symbols.push_back(Symbol(std::string(kind), "", SymbolKind::Namespace, range, std::move(children)));
  }
  return symbols;
}

}  // namespace vivivav::lsp
