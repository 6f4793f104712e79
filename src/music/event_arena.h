// Storage for the many events one parse makes, handed out in a row from large blocks: a parse
// makes one event per command, and the general heap spends far more on each than on the event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "music/note.h"

namespace vivivav {

// The blocks of one parse. Nothing is given back one by one; the blocks go back together when the
// last event made from them is gone, since every event holds the arena through its allocator.
// Only the parse that owns it allocates, so it needs no lock.
class EventArena {
 public:
  void* Allocate(size_t bytes, size_t alignment) {
    const size_t skip = (alignment - reinterpret_cast<uintptr_t>(next_) % alignment) % alignment;
    if (skip + bytes > left_) return AllocateInNewBlock(bytes, alignment);
    std::byte* p = next_ + skip;
    next_ = p + bytes;
    left_ -= skip + bytes;
    return p;
  }

 private:
  void* AllocateInNewBlock(size_t bytes, size_t alignment);

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
  size_t blockSize_ = 4096;  // grows with the parse, so that short tracks stay small
};

template <class T>
class EventAllocator {
 public:
  using value_type = T;

  explicit EventAllocator(std::shared_ptr<EventArena> arena) : arena_(std::move(arena)) {}
  template <class U>
  EventAllocator(const EventAllocator<U>& other) : arena_(other.arena_) {}

  T* allocate(size_t n) { return static_cast<T*>(arena_->Allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T*, size_t) noexcept {}

  template <class U>
  bool operator==(const EventAllocator<U>& other) const {
    return arena_ == other.arena_;
  }

 private:
  template <class U>
  friend class EventAllocator;
  std::shared_ptr<EventArena> arena_;
};

// The event moved into storage of `arena`; it is an ordinary NotePtr to everyone else.
inline NotePtr MakeEvent(const std::shared_ptr<EventArena>& arena, clsNote&& event) {
  return std::allocate_shared<clsNote>(EventAllocator<clsNote>(arena), std::move(event));
}

}  // namespace vivivav
