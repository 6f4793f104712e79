// The slot of a key in a small memo table of the effects.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vivivav {

// A slot of `n` (a power of two) for a key: the keys are texts' words and tick counts, whose
// low bits repeat, so they are mixed first.
inline size_t MemoSlot(uint64_t key, size_t n) {
  key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ull;
  key = (key ^ (key >> 27)) * 0x94D049BB133111EBull;
  return static_cast<size_t>(key ^ (key >> 31)) & (n - 1);
}

}  // namespace vivivav
