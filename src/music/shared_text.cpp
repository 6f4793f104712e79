#include "music/shared_text.h"

#include <mutex>
#include <unordered_set>

namespace vivivav {

namespace {

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view t) const { return std::hash<std::string_view>{}(t); }
};

struct Pool {
  std::mutex mutex;
  // Node-based, so a text keeps its address while others are added.
  std::unordered_set<std::string, TextHash, std::equal_to<>> texts;
};

Pool& ThePool() {
  static Pool* pool = new Pool;  // never destroyed: texts may be read until the very end
  return *pool;
}

const std::string kEmpty;

}  // namespace

SharedText::SharedText() : text_(&kEmpty) {}

const std::string* SharedText::Intern(std::string_view text) {
  if (text.empty()) return &kEmpty;
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  auto it = pool.texts.find(text);
  if (it == pool.texts.end()) it = pool.texts.emplace(text).first;
  return &*it;
}

}  // namespace vivivav
