/*
 * Starts a new uninitialised byte block; a request above the current block size gets exactly its
 * own size.
 */
#include "music/event_arena.h"

#include <algorithm>

namespace vivivav {

void EventArena::AddBlock(size_t bytes) {
  const size_t size = std::max(blockSize_, bytes);
  blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
  next_ = blocks_.back().get();
  left_ = size;
  blockSize_ = std::min<size_t>(blockSize_ * 2, size_t{1} << 18);
}

}  // namespace vivivav
