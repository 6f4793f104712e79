#include "core/shared_text.h"

#include <limits>
#include <stdexcept>

namespace vivivav {

void SharedText::Set(std::string_view text) {
  if (text.size() <= kInline) {
    unsigned char bytes[sizeof word_] = {static_cast<unsigned char>(text.size() << 1 | 1)};
    if (!text.empty()) std::memcpy(bytes + 1, text.data(), text.size());
    std::memcpy(&word_, bytes, sizeof word_);
    return;
  }
  // Tracks are refused long before a text could reach 4 GB.
  if (text.size() > std::numeric_limits<uint32_t>::max()) throw std::length_error("text too long");
  const size_t words = 1 + (text.size() + sizeof(uint32_t) - 1) / sizeof(uint32_t);
  uint32_t* copy = new uint32_t[words];  // aligned for its size, so the address is even
  copy[0] = static_cast<uint32_t>(text.size());
  std::memcpy(copy + 1, text.data(), text.size());
  word_ = reinterpret_cast<uintptr_t>(copy);
}

}  // namespace vivivav
