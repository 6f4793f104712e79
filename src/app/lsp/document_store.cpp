/*
 * Keeps the open documents in a map behind one mutex, which each method holds for its whole run.
 * Texts are immutable shared strings: an edit builds a new string and replaces the pointer, so a
 * Document copied out earlier keeps the text it was taken with. Open and Change each draw a fresh
 * generation, by which a holder of such a copy can tell that it is outdated.
 */
#include "app/lsp/document_store.h"

#include "app/lsp/uri.h"

namespace vivivav::lsp {

void DocumentStore::Open(const std::string& uri, int64_t version, std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  Document& doc = documents_[uri];
  doc.uri = uri;
  // Drops the path of an earlier Open of the same URI; it stays empty when PathOfUri finds none.
  doc.path.reset();
  if (auto path = PathOfUri(uri)) doc.path = NormalPath(*path);
  doc.version = version;
  // One counter serves all documents and its first value is 1, so a reopened document doesn't
  // repeat an old generation and 0 is free to mean closed.
  doc.generation = ++generations_;
  doc.text = std::make_shared<const std::string>(std::move(text));
}

bool DocumentStore::Change(const std::string& uri, int64_t version, const std::vector<TextEdit>& edits,
                           PositionEncoding encoding) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = documents_.find(uri);
  if (it == documents_.end()) return false;
  Document& doc = it->second;
  std::string text = *doc.text;
  for (const auto& edit : edits) {
    if (!edit.start || !edit.end) {
      text = edit.text;
      continue;
    }
    // Rebuilt for each edit, because its positions refer to the text the previous edit left.
    LineMap lines(text);
    size_t from = lines.OffsetOf(*edit.start, encoding), to = lines.OffsetOf(*edit.end, encoding);
    // Reversed ends are swapped; otherwise the unsigned length would wrap.
    if (to < from) std::swap(from, to);
    text.replace(from, to - from, edit.text);
  }
  doc.version = version;
  doc.generation = ++generations_;
  doc.text = std::make_shared<const std::string>(std::move(text));
  return true;
}

void DocumentStore::Close(const std::string& uri) {
  std::lock_guard<std::mutex> lock(mutex_);
  documents_.erase(uri);
}

std::optional<Document> DocumentStore::Get(const std::string& uri) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = documents_.find(uri);
  if (it == documents_.end()) return std::nullopt;
  return it->second;
}

uint64_t DocumentStore::GenerationOf(const std::string& uri) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = documents_.find(uri);
  return it == documents_.end() ? 0 : it->second.generation;
}

std::optional<std::string> DocumentStore::BufferOf(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [uri, doc] : documents_)
    if (doc.path == path) return *doc.text;
  return std::nullopt;
}

std::string DocumentStore::UriFor(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [uri, doc] : documents_)
    if (doc.path == path) return uri;
  return UriOfPath(path);
}

std::vector<Document> DocumentStore::All() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Document> all;
  for (const auto& [uri, doc] : documents_) all.push_back(doc);
  return all;
}

}  // namespace vivivav::lsp
