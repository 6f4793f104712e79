// The documents an editor has open: their URIs, files, versions and buffer texts. Shared by the
// reading thread (which changes them) and the conversion thread (which reads them).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/lsp/text_position.h"

namespace vivivav::lsp {

struct Document {
  std::string uri;
  std::optional<std::string> path;  // the normal path of a "file:" URI; nothing for other schemes
  int64_t version = 0;              // as the editor numbers it
  uint64_t generation = 0;          // this server's count of edits: grows with every change
  std::shared_ptr<const std::string> text;
};

// One edit of a change notification: a range replaced, or the whole text when there is none.
struct TextEdit {
  std::optional<Position> start, end;
  std::string text;
};

class DocumentStore {
 public:
  void Open(const std::string& uri, int64_t version, std::string text);
  // False when the document is not open. Edits apply in order, each to the text the one before left.
  bool Change(const std::string& uri, int64_t version, const std::vector<TextEdit>& edits, PositionEncoding encoding);
  void Close(const std::string& uri);

  std::optional<Document> Get(const std::string& uri) const;
  // The current generation of a document; 0 once it is closed.
  uint64_t GenerationOf(const std::string& uri) const;
  // The buffer text of the open document of a normal path.
  std::optional<std::string> BufferOf(const std::string& path) const;
  // The URI the editor uses for a normal path, or its "file:" URI when it is not open.
  std::string UriFor(const std::string& path) const;
  std::vector<Document> All() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Document> documents_;
  uint64_t generations_ = 0;
};

}  // namespace vivivav::lsp
