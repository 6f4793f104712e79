/*
 * Lays a document and its included files out as one sequence of lines. The constructor indexes the
 * root from its buffer, then Walk goes depth first, resolving each include with IncludeTarget and
 * fetching the file with Load. The context is kept by reference and must outlive the walk.
 */
#include "app/lsp/source_walk.h"

#include <algorithm>
#include <filesystem>

#include "app/lsp/uri.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "source/loader.h"

namespace vivivav::lsp {

SourceWalk::SourceWalk(const FeatureContext& context) : context_(context) {
  auto root = std::make_unique<IndexedFile>();
  root->path = *context.doc.path;
  root->uri = context.doc.uri;
  root->text = *context.doc.text;
  root->index = IndexSource(root->path, root->text);
  files_.push_back(std::move(root));
  Walk(*files_.front(), 0);
}

std::optional<std::string> SourceWalk::IncludeTarget(const std::string& name, const IndexedFile& from) const {
  namespace fs = std::filesystem;
  // Places are tried in order, relative to the including file's folder. A file open in the editor
  // counts even if it is not on disk, and an error from exists counts as absent.
  for (const auto& place : IncludePlaces(name, PathFromUtf8(from.path).parent_path())) {
    const std::string path = NormalPath(PathToUtf8(place));
    std::error_code ec;
    if (context_.store.BufferOf(path) || fs::exists(place, ec)) return path;
  }
  return std::nullopt;
}

const IndexedFile* SourceWalk::Load(const std::string& path) {
  // A file included twice is indexed once, though its lines are walked twice.
  for (const auto& f : files_)
    if (f->path == path) return f.get();
  auto file = std::make_unique<IndexedFile>();
  file->path = path;
  file->uri = context_.store.UriFor(path);
  if (auto buffer = context_.store.BufferOf(path)) {
    file->text = std::move(*buffer);
  } else if (TextReadResult r = ReadTextFile(path); r.ok) {
    file->text = std::move(r.text);
  }
  file->index = IndexSource(path, file->text);
  // The vector may reallocate, but the IndexedFile stays put on the heap, so pointers held in
  // lines_ remain valid.
  files_.push_back(std::move(file));
  return files_.back().get();
}

void SourceWalk::Walk(const IndexedFile& file, size_t depth) {
  const std::vector<std::string>* read = context_.facts ? &context_.facts->files : nullptr;
  for (const auto& line : file.index.lines) {
    lines_.push_back({&file, &line});
    if (line.kind != LineKind::Include || !read || depth >= kMaxIncludeDepth) continue;
    // Only the files the conversion read: those it expanded (Include on), never a cycle.
    std::optional<std::string> target = IncludeTarget(line.name, file);
    if (!target || std::find(read->begin(), read->end(), *target) == read->end()) continue;
    // Ends include cycles: with 3 files read, depths 0 to 2 are walked and depth 3 is refused.
    if (depth + 1 >= read->size()) continue;
    Walk(*Load(*target), depth + 1);
  }
}

}  // namespace vivivav::lsp
