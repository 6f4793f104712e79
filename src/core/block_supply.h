// Blocks of event room made ready ahead by threads that have nothing else to do.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace vivivav {

struct clsNote;

// Raw room for `events` events a block, allocated and each of its pages written once by helper
// threads, so that the thread that fills a block finds its pages there: the first write of a
// fresh page makes the kernel find and clear it, which on some machines costs more than the
// events written there. A store takes a ready block without a lock and makes one itself when
// none is ready. The helpers start with the first block asked for and are joined when the supply
// goes; the blocks it handed out are their takers' (std::allocator<clsNote>).
class BlockSupply {
 public:
  // `helpers` threads keep up to `stock` blocks ready.
  BlockSupply(size_t events, size_t helpers, size_t stock);
  ~BlockSupply();
  BlockSupply(const BlockSupply&) = delete;
  BlockSupply& operator=(const BlockSupply&) = delete;

  size_t events() const { return events_; }
  // A ready block of events() events, or null when none is.
  clsNote* Take();

 private:
  void Start();
  void Fill();

  const size_t events_;
  const size_t helpers_;
  // Each empty, being filled (kFilling) or holding a ready block.
  std::vector<std::atomic<clsNote*>> stock_;
  // Counts the blocks taken (and the stop), for the helpers to wait on.
  std::atomic<uint32_t> taken_{0};
  std::atomic<bool> stop_{false};
  std::once_flag started_;
  std::vector<std::thread> threads_;
};

}  // namespace vivivav
