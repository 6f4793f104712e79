// The lines of a document and of the files it includes, in the order the loader splices them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/lsp/features.h"
#include "app/lsp/source_index.h"

namespace vivivav::lsp {

struct IndexedFile {
  std::string path, uri, text;
  SourceIndex index;
};

struct WalkedLine {
  const IndexedFile* file;
  const IndexedLine* line;
};

class SourceWalk {
 public:
  // The document, and the included files its last conversion read (none before the first).
  explicit SourceWalk(const FeatureContext& context);
  const IndexedFile& Root() const { return *files_.front(); }
  const std::vector<WalkedLine>& Lines() const { return lines_; }
  // The file an "#INCLUDE" name of `from` opens, as the loader looks for it (open buffers first).
  std::optional<std::string> IncludeTarget(const std::string& name, const IndexedFile& from) const;

 private:
  const IndexedFile* Load(const std::string& path);
  void Walk(const IndexedFile& file, size_t depth);

  const FeatureContext& context_;
  std::vector<std::unique_ptr<IndexedFile>> files_;
  std::vector<WalkedLine> lines_;
};

}  // namespace vivivav::lsp
