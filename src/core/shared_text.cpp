#include "core/shared_text.h"

#include <array>
#include <cstdint>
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

// The pool is shared and locked; a short text was nearly always looked up a moment ago, so each
// thread remembers its recent short texts in a small table of its own first.
constexpr size_t kRecentSlots = 512;
constexpr size_t kShortText = 24;

size_t QuickHash(std::string_view text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return static_cast<size_t>(h ^ (h >> 32));
}

}  // namespace

const std::string* SharedText::Intern(std::string_view text) {
  if (text.empty()) return &kEmpty;
  thread_local std::array<const std::string*, kRecentSlots> recent{};
  const std::string** slot = nullptr;
  if (text.size() <= kShortText) {
    slot = &recent[QuickHash(text) % kRecentSlots];
    if (*slot && **slot == text) return *slot;
  }
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  auto it = pool.texts.find(text);
  if (it == pool.texts.end()) it = pool.texts.emplace(text).first;
  if (slot) *slot = &*it;
  return &*it;
}

}  // namespace vivivav
