#include "music/event_arena.h"

#include <algorithm>

namespace vivivav {

void* EventArena::AllocateInNewBlock(size_t bytes, size_t alignment) {
  const size_t size = std::max(blockSize_, bytes + alignment);
  blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
  next_ = blocks_.back().get();
  left_ = size;
  blockSize_ = std::min<size_t>(blockSize_ * 2, size_t{1} << 18);
  return Allocate(bytes, alignment);
}

}  // namespace vivivav
