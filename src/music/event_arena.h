// Storage for the many events one parse makes, handed out in a row from large blocks: a parse
// makes one event per command, and the general heap spends far more on each than on the event.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "music/note.h"

namespace vivivav {

// The blocks of one parse. Nothing is given back one by one: the arena counts its holders (the
// parse, and every event made from it) and gives all blocks back when the last one lets go, on
// whichever thread that is. Only the parse allocates, so allocating needs no lock.
class EventArena {
 public:
  // A new arena, held by the caller until Release().
  static EventArena* Open() { return new EventArena; }

  void* Allocate(size_t bytes, size_t alignment) {
    size_t skip = SkipFor(alignment);
    if (skip + bytes > left_) {
      AddBlock(bytes + alignment);
      skip = SkipFor(alignment);
    }
    holders_.fetch_add(1, std::memory_order_relaxed);
    std::byte* p = next_ + skip;
    next_ = p + bytes;
    left_ -= skip + bytes;
    return p;
  }

  // Lets go of one allocation, or of the caller's hold.
  void Release() noexcept {
    if (holders_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 private:
  EventArena() = default;
  size_t SkipFor(size_t alignment) const {
    return (alignment - reinterpret_cast<uintptr_t>(next_) % alignment) % alignment;
  }
  // Goes on in a new block of at least `bytes`.
  void AddBlock(size_t bytes);

  std::atomic<size_t> holders_{1};
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
  size_t blockSize_ = 4096;  // grows with the parse, so that short tracks stay small
};

// The parse's hold on its arena.
struct EventArenaHold {
  void operator()(EventArena* arena) const noexcept { arena->Release(); }
};
using EventArenaPtr = std::unique_ptr<EventArena, EventArenaHold>;

template <class T>
class EventAllocator {
 public:
  using value_type = T;

  explicit EventAllocator(EventArena* arena) : arena_(arena) {}
  template <class U>
  EventAllocator(const EventAllocator<U>& other) : arena_(other.arena_) {}

  T* allocate(size_t n) { return static_cast<T*>(arena_->Allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T*, size_t) noexcept { arena_->Release(); }

  template <class U>
  bool operator==(const EventAllocator<U>& other) const {
    return arena_ == other.arena_;
  }

 private:
  template <class U>
  friend class EventAllocator;
  EventArena* arena_;
};

// An event made from `args` as clsNote's constructors take them, in storage of `arena`; it is an
// ordinary NotePtr to everyone else.
template <class... Args>
NotePtr MakeEvent(EventArena& arena, Args&&... args) {
  return std::allocate_shared<clsNote>(EventAllocator<clsNote>(&arena), std::forward<Args>(args)...);
}

}  // namespace vivivav
