/*
 * Turns conversion messages into protocol diagnostics grouped by URI, and merges them with what
 * other open documents reported for the same files. DiagnosticsOf builds one document's result,
 * reading texts through a cache that lives for the call, because code-point columns can only be
 * converted to protocol units against the line itself. DiagnosticsBook stores such results by file
 * and then by root, so replacing one root's entries leaves those of the others in place.
 */
#include "app/lsp/diagnostics.h"

#include "app/lsp/protocol.h"
#include "platform/text_file.h"

namespace vivivav::lsp {

using nlohmann::json;

namespace {

// The texts of the files that messages stand in, each read once.
class FileTexts {
 public:
  FileTexts(const Document& root, const DocumentStore& store) : root_(root), store_(store) {}
  // Prefers the root's own snapshot, then an open buffer, then the file on disk. A file that can't
  // be read is cached as empty text and not tried again. The returned reference stays valid while
  // later calls add files, because std::map doesn't move its elements.
  const std::string& Of(const std::string& path) {
    auto it = texts_.find(path);
    if (it != texts_.end()) return it->second;
    std::string text;
    if (root_.path == path) {
      text = *root_.text;
    } else if (auto buffer = store_.BufferOf(path)) {
      text = std::move(*buffer);
    } else if (TextReadResult r = ReadTextFile(path); r.ok) {
      text = std::move(r.text);
    }
    return texts_.emplace(path, std::move(text)).first->second;
  }

 private:
  const Document& root_;
  const DocumentStore& store_;
  std::map<std::string, std::string> texts_;
};

// The protocol position of a 1-based line and code-point column of a text.
Position PositionIn(const std::string& text, int64_t line, int64_t column, PositionEncoding encoding) {
  if (line < 1) return {};
  return {line - 1, UnitsOfColumn(LineMap(text).Line(static_cast<size_t>(line - 1)), column, encoding)};
}

json RangeOf(FileTexts& texts, const DiagnosticPlace& place, PositionEncoding encoding) {
  if (place.line < 1) return RangeJson({}, {});
  const std::string& text = texts.Of(place.file);
  if (place.column < 1) {  // the whole line
    const std::string_view line = LineMap(text).Line(static_cast<size_t>(place.line - 1));
    return RangeJson({place.line - 1, 0}, {place.line - 1, UnitsOf(line, encoding)});
  }
  Position start = PositionIn(text, place.line, place.column, encoding);
  // Without an end the range covers one code point: column 5 runs to column 6. An end that comes
  // before the start collapses to an empty range at the start.
  Position end = place.endLine >= 1 && place.endColumn >= 1 ? PositionIn(text, place.endLine, place.endColumn, encoding)
                                                            : PositionIn(text, place.line, place.column + 1, encoding);
  if (end.line < start.line || (end.line == start.line && end.character < start.character)) end = start;
  return RangeJson(start, end);
}

}  // namespace

DiagnosticsByUri DiagnosticsOf(const std::vector<ConversionMessage>& messages, const Document& root,
                               const DocumentStore& store, PositionEncoding encoding) {
  DiagnosticsByUri result;
  // Present even when there are no messages, so that an empty array can replace what the root
  // showed before.
  result[root.uri] = json::array();
  FileTexts texts(root, store);
  auto uriOf = [&](const DiagnosticPlace& place) {
    return place.line < 1 || place.file.empty() || root.path == place.file ? root.uri : store.UriFor(place.file);
  };
  for (const auto& message : messages) {
    std::vector<MessageOccurrence> occurrences = message.occurrences;
    // One default occurrence keeps the loop below from dropping a message that has no place.
    if (occurrences.empty()) occurrences.emplace_back();
    for (const auto& o : occurrences) {
      json d = {{"range", RangeOf(texts, o.place, encoding)},
                {"severity", message.error ? 1 : 2},
                {"source", "vivivav"},
                {"message", message.text}};
      if (!message.code.empty()) d["code"] = message.code;
      json related = json::array();
      for (const auto& note : o.notes)
        related.push_back({{"location", {{"uri", uriOf(note.place)}, {"range", RangeOf(texts, note.place, encoding)}}},
                           {"message", note.text}});
      if (!related.empty()) d["relatedInformation"] = std::move(related);
      result[uriOf(o.place)].push_back(std::move(d));
    }
  }
  return result;
}

DiagnosticsByUri DiagnosticsBook::Replace(const std::string& root, const DiagnosticsByUri& diagnostics) {
  std::set<std::string> touched;
  // Old entries go first, so a file this root no longer mentions still counts as touched and gets
  // its reduced list.
  for (auto& [uri, roots] : byFile_)
    if (roots.erase(root)) touched.insert(uri);
  for (const auto& [uri, list] : diagnostics) {
    byFile_[uri][root] = list;
    touched.insert(uri);
  }
  DiagnosticsByUri changed;
  for (const auto& uri : touched) {
    // Merging comes before the erase: a file left with no roots is reported as an empty array and
    // then dropped from the book.
    changed[uri] = Merged(uri);
    if (byFile_[uri].empty()) byFile_.erase(uri);
  }
  return changed;
}

json DiagnosticsBook::Merged(const std::string& uri) const {
  json all = json::array();
  auto it = byFile_.find(uri);
  if (it == byFile_.end()) return all;
  for (const auto& [root, list] : it->second)
    for (const auto& d : list) all.push_back(d);
  return all;
}

}  // namespace vivivav::lsp
