// Runs the work of the stages of a conversion for every track on several threads, with exactly
// the result of running each stage track after track before the next stage starts.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace vivivav {

class Conversion;

// Work on track `i` against `trackConv`, a conversion of that track's own (see
// Conversion::ForTrack): its messages and immediate messages join `conv` in track order once
// every track is done, so they come out as a track-by-track run gives them.
using TrackStep = std::function<void(Conversion& trackConv, size_t i)>;

// Runs `work` for the tracks 0 .. count-1; `work` may only read state shared by the tracks. A
// track that throws ends the stage as a track-by-track run would: the messages of the tracks
// before it and its own are kept, those of later tracks are dropped, and the exception is
// rethrown. Session::workerThreads chooses the number of threads (never more than there are tracks).
void ForEachTrack(Conversion& conv, size_t count, const TrackStep& work);

// One step of a stage. An `inOrder` step runs for one track after another in track order: the
// place for steps that write state shared by all tracks (the portamento's envelope registry).
struct TrackPipelineStep {
  TrackStep work;
  bool inOrder = false;
};
// The steps of a stage run one after another for a track, against one conversion of that track.
using TrackStage = std::vector<TrackPipelineStep>;

// Several stages run track by track: a thread takes a track through all of them before it begins
// another (later tracks wait), so that what the stages make of a track can go before the next
// track's is made. This gives what running each stage for every track before the next would, as
// long as a stage of a track needs nothing of the earlier stages of other tracks but what their
// in-order steps left.
// When a track fails in a stage, the earlier stages still run for every track and that stage for
// the tracks before it; the later stages of earlier tracks may have run too (their messages are
// dropped, and undoing what they changed outside the tracks is the caller's).
class TrackPipeline {
 public:
  TrackPipeline(Conversion& conv, size_t count, std::vector<TrackStage> stages);
  ~TrackPipeline();

  // At most `tracks` tracks are begun and not yet through (never more than there are threads).
  void LimitInFlight(size_t tracks);
  void Run();
  // What the tracks said in stage `stage` joins `conv` in track order, up to the first track that
  // failed in it, whose exception is then rethrown.
  void Collect(size_t stage);
  // The stage in which the first failure of a track-by-track run comes; the number of stages when none.
  size_t FailedStage() const;
  // The track that failed there.
  size_t FailedTrack() const { return failedTrack_; }

 private:
  struct Slot;

  Conversion& conv_;
  size_t count_;
  std::vector<TrackStage> stages_;
  std::vector<std::vector<Slot>> slots_;  // [stage][track]
  size_t maxInFlight_;
  // The first failure of a track-by-track run: stage, then track; none when the stage is past the last.
  size_t failedStage_, failedTrack_ = 0;
};

}  // namespace vivivav
