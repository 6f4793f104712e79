#include "core/track_work.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/block_supply.h"
#include "core/conversion.h"

#if defined(__linux__)
#include <sched.h>
#endif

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

// The cores this process may run on (fewer than the machine's when it is bound to some).
size_t UsableCores() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return static_cast<size_t>(CPU_COUNT(&set));
#endif
  return std::thread::hardware_concurrency();
}

// While a pipeline runs, the stores of the conversion's tracks take their largest blocks from
// helpers on the cores it leaves idle. Only when every track is in flight at once: then every
// block is fresh memory, whereas with more tracks than threads the later tracks reuse what the
// earlier ones freed, and blocks readied elsewhere would keep apart what a thread frees and
// takes. Never on one thread.
class LentBlockSupply {
 public:
  LentBlockSupply(Conversion& conv, size_t tracks, size_t threads) : conv_(conv) {
    const size_t cores = UsableCores();
    if (threads < 2 || tracks > threads || cores <= threads) return;
    // Two blocks in stock for each thread: enough to keep ahead of the parsers, little to spare.
    try {
      supply_.emplace(EventStore::kLargestBlock, std::min(cores - threads, threads), 2 * threads);
    } catch (const std::bad_alloc&) {  // the stores make their own blocks
      return;
    }
    for (auto& track : conv_.Tracks) track->noteStore.TakeBlocksFrom(&*supply_);
  }
  ~LentBlockSupply() {
    if (!supply_) return;
    for (auto& track : conv_.Tracks) track->noteStore.TakeBlocksFrom(nullptr);
  }
  LentBlockSupply(const LentBlockSupply&) = delete;
  LentBlockSupply& operator=(const LentBlockSupply&) = delete;

 private:
  Conversion& conv_;
  std::optional<BlockSupply> supply_;
};

// Where the tracks of a pipeline are, and which step to run next: each thread asks for work
// until every track is through or can go no further.
class Schedule {
 public:
  struct Step {
    size_t stage;
    const TrackPipelineStep* step;
  };

  Schedule(size_t count, std::vector<Step> steps, size_t maxInFlight)
      : count_(count), steps_(std::move(steps)), tracks_(count), maxInFlight_(std::max<size_t>(maxInFlight, 1)) {}

  size_t failedStage() const { return failedStage_; }
  size_t failedTrack() const { return failedTrack_; }

  // Runs steps for the tracks until none is left; `run` does step `s` of track `i`.
  template <class Run>
  void Work(Run&& run) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      size_t i = 0;
      if (Pick(i)) {
        Track& t = tracks_[i];
        const Step& s = steps_[t.next];
        t.running = true;
        lock.unlock();
        std::exception_ptr failure = run(s, i);
        lock.lock();
        t.running = false;
        if (failure) {
          t.failed = true;
          if (std::make_pair(s.stage, i) < std::make_pair(failedStage_, failedTrack_)) {
            failedStage_ = s.stage;
            failedTrack_ = i;
          }
        } else {
          ++t.next;
        }
        changed_.notify_all();
        continue;
      }
      if (std::none_of(tracks_.begin(), tracks_.end(), [](const Track& t) { return t.running; })) break;
      changed_.wait(lock);
    }
    changed_.notify_all();
  }

 private:
  struct Track {
    size_t next = 0;  // the step to run next
    bool running = false;
    bool failed = false;
  };

  // Whether step `s` of track `i` is still part of a track-by-track run, given the failure so far:
  // every track runs the stages before the failing one, and the tracks before it that stage too.
  bool Wanted(size_t i, size_t s) const {
    const size_t stage = steps_[s].stage;
    if (stage < failedStage_) return true;
    return stage == failedStage_ && i < failedTrack_;
  }
  // Begun, and no step of it will run any more.
  bool Through(size_t i) const {
    const Track& t = tracks_[i];
    return !t.running && (t.failed || t.next == steps_.size() || !Wanted(i, t.next));
  }
  bool Ready(size_t i) const {
    const Track& t = tracks_[i];
    if (t.running || Through(i)) return false;
    if (!steps_[t.next].step->inOrder || i == 0) return true;
    return tracks_[i - 1].next > t.next || Through(i - 1);
  }
  bool MayBegin() const {
    if (begun_ == count_ || steps_.empty() || !Wanted(begun_, 0)) return false;
    size_t inFlight = 0;
    for (size_t i = firstOpen_; i < begun_; ++i) inFlight += Through(i) ? 0 : 1;
    return inFlight < maxInFlight_;
  }
  // The earliest track with a step to run now, beginning the next track when none has one and
  // there is room for it.
  bool Pick(size_t& i) {
    while (firstOpen_ < begun_ && Through(firstOpen_)) ++firstOpen_;
    for (i = firstOpen_; i < begun_; ++i)
      if (Ready(i)) return true;
    while (MayBegin()) {
      i = begun_++;
      if (Ready(i)) return true;
    }
    return false;
  }

  const size_t count_;
  const std::vector<Step> steps_;
  std::vector<Track> tracks_;
  const size_t maxInFlight_;
  size_t begun_ = 0;      // the tracks before it have been begun
  size_t firstOpen_ = 0;  // the tracks before it are through
  size_t failedStage_ = static_cast<size_t>(-1), failedTrack_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace

// One track's conversion in one stage and what became of its work there.
struct TrackPipeline::Slot {
  RecordingHost host;
  std::unique_ptr<Conversion> conv;
  std::exception_ptr failure;
};

TrackPipeline::TrackPipeline(Conversion& conv, size_t count, std::vector<TrackStage> stages)
    : conv_(conv),
      count_(count),
      stages_(std::move(stages)),
      maxInFlight_(std::max<size_t>(count, 1)),
      failedStage_(stages_.size()) {}

TrackPipeline::~TrackPipeline() = default;

void TrackPipeline::LimitInFlight(size_t tracks) { maxInFlight_ = std::max<size_t>(tracks, 1); }

void TrackPipeline::Run() {
  slots_.clear();
  for (size_t s = 0; s < stages_.size(); ++s) {
    auto& stage = slots_.emplace_back(count_);
    for (size_t i = 0; i < count_; ++i) {
      stage[i].conv = conv_.ForTrack(stage[i].host);
      if (conv_.textPlacer) stage[i].conv->textPlace = conv_.textPlacer(i);
    }
  }
  std::vector<Schedule::Step> steps;
  for (size_t s = 0; s < stages_.size(); ++s)
    for (const auto& step : stages_[s]) steps.push_back({s, &step});
  // A thread works on one track at a time, from its first stage to its last: more tracks in
  // flight than threads would hold more tracks' work in memory and save no time.
  const size_t threads = std::min(ThreadCount(conv_, count_), maxInFlight_);
  Schedule schedule(count_, std::move(steps), threads);
  LentBlockSupply supply(conv_, count_, threads);
  auto run = [&](const Schedule::Step& step, size_t i) -> std::exception_ptr {
    Slot& slot = slots_[step.stage][i];
    try {
      step.step->work(*slot.conv, i);
    } catch (...) {
      slot.failure = std::current_exception();
    }
    return slot.failure;
  };
  std::vector<std::thread> helpers;
  helpers.reserve(threads);  // so that only starting a thread can fail below, never the vector
  // Threads that cannot be started leave their share to the others.
  try {
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back([&] { schedule.Work(run); });
  } catch (const std::exception&) {  // no thread, or no memory for one
  }
  schedule.Work(run);
  for (auto& helper : helpers) helper.join();
  if (schedule.failedStage() < stages_.size()) {
    failedStage_ = schedule.failedStage();
    failedTrack_ = schedule.failedTrack();
  }
}

void TrackPipeline::Collect(size_t stage) {
  for (auto& slot : slots_.at(stage)) {
    for (const auto& message : slot.host.immediate) conv_.host.ShowImmediate(message);
    for (const auto& message : slot.conv->errors.Items()) conv_.errors.AddError(message);
    if (slot.failure) std::rethrow_exception(slot.failure);
  }
}

size_t TrackPipeline::FailedStage() const { return failedStage_; }

void ForEachTrack(Conversion& conv, size_t count, const TrackStep& work) {
  TrackPipeline pipeline(conv, count, {{{work}}});
  pipeline.Run();
  pipeline.Collect(0);
}

}  // namespace vivivav
