#include "core/track_work.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/conversion.h"

namespace vivivav {

namespace {

// Each thread started costs about what this much source takes to convert, so a short song gets
// few threads (and one below twice this).
constexpr size_t kBytesPerThread = 16 * 1024;

// Threads for the tracks of a conversion as VIVIVAV_THREADS asks: a number from 1 to 256, else none.
std::optional<size_t> WorkerThreadsFromEnvironment() {
  const char* env = std::getenv("VIVIVAV_THREADS");
  if (!env) return std::nullopt;
  char* end = nullptr;
  const unsigned long n = std::strtoul(env, &end, 10);
  if (end == env || *end != '\0' || n < 1 || n > 256) return std::nullopt;
  return static_cast<size_t>(n);
}

size_t ThreadCount(const Conversion& conv, size_t count) {
  size_t threads = conv.session.workerThreads;
  if (threads == 0) threads = WorkerThreadsFromEnvironment().value_or(0);
  if (threads == 0)
    threads = std::min<size_t>(conv.SourceBytes() / kBytesPerThread, std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp<size_t>(threads, 1, std::max<size_t>(count, 1));
}

// One track's conversion and what became of its work.
struct TrackSlot {
  RecordingHost host;
  std::unique_ptr<Conversion> conv;
  std::exception_ptr failure;
};

// Hands out tracks whose `first` step is done, in track order, to the threads that ask.
class Queue {
 public:
  explicit Queue(size_t count) : limit_(count) {}

  void MarkReady(size_t ready) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ready_ = std::min(ready, limit_);
    }
    changed_.notify_all();
  }
  // No track from `end` on is handed out any more (one before it failed).
  void StopAt(size_t end) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      limit_ = std::min(limit_, end);
      ready_ = std::min(ready_, limit_);
    }
    changed_.notify_all();
  }
  bool Open(size_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    return i < limit_;
  }
  // The next track to work on; false when there is none left (with `wait`), or none ready now.
  bool Take(size_t& i, bool wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait) changed_.wait(lock, [&] { return next_ < ready_ || ready_ == limit_; });
    if (next_ >= ready_) return false;
    i = next_++;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t limit_;
  size_t ready_ = 0;
  size_t next_ = 0;
};

void RunWork(Queue& queue, std::vector<TrackSlot>& slots, const TrackStep& work, bool wait = true) {
  size_t i = 0;
  while (queue.Take(i, wait)) {
    try {
      work(*slots[i].conv, i);
    } catch (...) {
      slots[i].failure = std::current_exception();
      queue.StopAt(i + 1);
    }
  }
}

// What the tracks said joins `conv` in track order, up to the first track that failed.
void Collect(Conversion& conv, std::vector<TrackSlot>& slots) {
  for (auto& slot : slots) {
    for (const auto& message : slot.host.immediate) conv.host.ShowImmediate(message);
    for (const auto& message : slot.conv->errors.Items()) conv.errors.AddError(message);
    if (slot.failure) std::rethrow_exception(slot.failure);
  }
}

}  // namespace

void ForEachTrack(Conversion& conv, size_t count, const TrackStep& work, const TrackStep& first) {
  std::vector<TrackSlot> slots(count);
  for (size_t i = 0; i < count; ++i) {
    slots[i].conv = conv.ForTrack(slots[i].host);
    if (conv.textPlacer) slots[i].conv->textPlace = conv.textPlacer(i);
  }
  Queue queue(count);
  std::vector<std::thread> helpers;
  const size_t threads = ThreadCount(conv, count);
  helpers.reserve(threads);  // so that only starting a thread can fail below, never the vector
  // Threads that cannot be started leave their share to the others.
  try {
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back([&] { RunWork(queue, slots, work); });
  } catch (const std::exception&) {  // no thread, or no memory for one
  }
  if (!first) {
    queue.MarkReady(count);
  } else {
    for (size_t i = 0; i < count && queue.Open(i); ++i) {
      try {
        first(*slots[i].conv, i);
      } catch (...) {
        slots[i].failure = std::current_exception();
        queue.StopAt(i);
        break;
      }
      queue.MarkReady(i + 1);
      // Alone, this thread does each track's work as soon as its first step is done.
      if (helpers.empty()) RunWork(queue, slots, work, false);
    }
  }
  queue.MarkReady(count);
  RunWork(queue, slots, work);
  for (auto& helper : helpers) helper.join();
  Collect(conv, slots);
}

}  // namespace vivivav
