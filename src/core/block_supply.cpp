/*
 * Keeps a stock of memory blocks that helper threads allocate and touch ahead of need. A slot goes
 * from null to kFilling to a block, and Take sets it back to null. `taken_` changes with each
 * removal and is what idle helpers wait on.
 */
#include "core/block_supply.h"

#include <memory>
#include <new>
#include <system_error>

#include "core/note.h"

namespace vivivav {

namespace {

// A slot that a helper is filling: neither empty nor ready.
clsNote* const kFilling = reinterpret_cast<clsNote*>(alignof(clsNote));

constexpr size_t kPage = 4096;

// Writes each page of the room once, so that the kernel gives it its pages now.
void TouchPages(clsNote* room, size_t events) {
  char* const first = reinterpret_cast<char*>(room);
  const size_t bytes = events * sizeof(clsNote);
  volatile char* const bytesOf = first;
  for (size_t at = 0; at < bytes; at += kPage) bytesOf[at] = 0;
  // Reaches the last page when the room does not start on a page boundary; `events` must not be 0,
  // or the index wraps.
  bytesOf[bytes - 1] = 0;
}

}  // namespace

BlockSupply::BlockSupply(size_t events, size_t helpers, size_t stock)
    : events_(events), helpers_(helpers), stock_(stock) {
  for (auto& slot : stock_) slot.store(nullptr, std::memory_order_relaxed);
}

BlockSupply::~BlockSupply() {
  // Set before the counter moves: a helper that sees the new count also sees the stop, and one
  // holding the old count does not sleep.
  stop_.store(true, std::memory_order_release);
  taken_.fetch_add(1, std::memory_order_release);
  taken_.notify_all();
  for (auto& thread : threads_) thread.join();
  for (auto& slot : stock_) {
    clsNote* block = slot.load(std::memory_order_acquire);
    if (block != nullptr && block != kFilling) std::allocator<clsNote>().deallocate(block, events_);
  }
}

// Returns raw storage for `events_` notes, none constructed, which now belongs to the caller; null
// when no block is ready.
clsNote* BlockSupply::Take() {
  std::call_once(started_, [this] { Start(); });
  for (auto& slot : stock_) {
    clsNote* block = slot.load(std::memory_order_relaxed);
    if (block == nullptr || block == kFilling) continue;
    // The load above only filters; this exchange decides which caller gets the block. Its acquire
    // pairs with the release store in Fill.
    if (!slot.compare_exchange_strong(block, nullptr, std::memory_order_acquire)) continue;
    taken_.fetch_add(1, std::memory_order_release);
    taken_.notify_one();
    return block;
  }
  return nullptr;
}

void BlockSupply::Start() {
  // Caught here, so call_once counts the start as done and later calls do not retry.
  try {
    for (size_t h = 0; h < helpers_; ++h) threads_.emplace_back([this] { Fill(); });
  } catch (const std::system_error&) {  // fewer helpers, or none: the stores make their own blocks
  }
}

void BlockSupply::Fill() {
  for (;;) {
    // Read before the slots are searched: a Take after the search changes the count, so the wait
    // below returns at once.
    const uint32_t seen = taken_.load(std::memory_order_acquire);
    if (stop_.load(std::memory_order_acquire)) return;
    std::atomic<clsNote*>* claimed = nullptr;
    for (auto& slot : stock_) {
      // Reset for each slot, since a failed exchange overwrites it.
      clsNote* empty = nullptr;
      if (slot.compare_exchange_strong(empty, kFilling, std::memory_order_relaxed)) {
        claimed = &slot;
        break;
      }
    }
    if (claimed == nullptr) {
      taken_.wait(seen, std::memory_order_acquire);
      continue;
    }
    clsNote* room = nullptr;
    try {
      room = std::allocator<clsNote>().allocate(events_);
    } catch (const std::bad_alloc&) {
      claimed->store(nullptr, std::memory_order_relaxed);
      return;  // no memory to spare: the stores make their own blocks
    }
    TouchPages(room, events_);
    claimed->store(room, std::memory_order_release);
  }
}

}  // namespace vivivav
