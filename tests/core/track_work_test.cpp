// Per-track work on several threads gives what one track after another gives.
#include "core/track_work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/conversion.h"

namespace vivivav {
namespace {

// Members are built in the order declared and destroyed in reverse, so session and host exist
// before conv is given them and outlive it.
struct Fixture {
  explicit Fixture(size_t threads) { session.workerThreads = threads; }
  Session session;
  RecordingHost host;
  Conversion conv{session, host};
};

// Later tracks finish first, so the order of the messages cannot come from the order of finishing.
void SlowForEarlyTracks(size_t i, size_t count) {
  // With six tracks, track 0 waits 30 ms and track 5 only 5 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(5 * (count - i)));
}

// The parameter is the number of worker threads, so each TEST_P must hold both on one thread and
// on several.
class TrackWork : public ::testing::TestWithParam<size_t> {};

// One stage: `first` in track order, then `work`, for each track.
void RunStage(Conversion& conv, size_t count, const TrackStep& work, const TrackStep& first) {
  // The two steps belong to one stage; the flag beside `first` asks for it to run one track at a
  // time, in track order. Run does not throw a step's failure: Collect does, after joining the
  // messages, so it must come after Run.
  TrackPipeline pipeline(conv, count, {{{first, true}, {work}}});
  pipeline.Run();
  pipeline.Collect(0);
}

// Every track says "shared", yet it is listed once, right after "track 0", where it first comes in
// track order. Messages shown at once are held to the same order.
TEST_P(TrackWork, MessagesJoinInTrackOrderEachTextOnce) {
  Fixture f(GetParam());
  f.conv.AddError("before");
  ForEachTrack(f.conv, 6, [](Conversion& c, size_t i) {
    SlowForEarlyTracks(i, 6);
    c.AddError("track " + std::to_string(i));
    c.AddError("shared");
    c.host.ShowImmediate(MakeMessage(MessageId::Plain, {"now " + std::to_string(i)}));
  });
  EXPECT_EQ(f.conv.errors.Texts(), (std::vector<std::string>{"before", "track 0", "shared", "track 1", "track 2",
                                                             "track 3", "track 4", "track 5"}));
  EXPECT_EQ(TextsOf(f.host.immediate),
            (std::vector<std::string>{"now 0", "now 1", "now 2", "now 3", "now 4", "now 5"}));
}

TEST_P(TrackWork, FirstStepsRunOneAtATimeInOrderBeforeTheirTracksWork) {
  Fixture f(GetParam());
  std::mutex mutex;
  std::vector<std::string> log;
  std::vector<int> firstDone(8, 0);
  bool workBeforeFirst = false;
  std::atomic<int> firstRunning{0};
  bool overlapped = false;
  RunStage(
      f.conv, 8,
      [&](Conversion&, size_t i) {
        SlowForEarlyTracks(i, 8);
        std::lock_guard<std::mutex> lock(mutex);
        if (!firstDone[i]) workBeforeFirst = true;
      },
      [&](Conversion&, size_t i) {
        // The old value of the counter is zero unless another track is inside its first step.
        if (firstRunning++ != 0) overlapped = true;
        // Staying inside for a moment gives an overlapping step the time to be caught.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        {
          std::lock_guard<std::mutex> lock(mutex);
          log.push_back(std::to_string(i));
          firstDone[i] = 1;
        }
        --firstRunning;
      });
  EXPECT_EQ(log, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"}));
  EXPECT_FALSE(workBeforeFirst);
  EXPECT_FALSE(overlapped);
}

TEST_P(TrackWork, AFailingTrackKeepsWhatCameBeforeItAndDropsWhatCameAfter) {
  Fixture f(GetParam());
  try {
    ForEachTrack(f.conv, 6, [](Conversion& c, size_t i) {
      SlowForEarlyTracks(i, 6);
      c.AddError("track " + std::to_string(i));
      // Track 4 waits 10 ms and track 2 waits 20 ms, so with enough threads the later track fails
      // first. The earlier track's exception must still be the one that comes out, and the
      // messages of tracks 3 to 5 are dropped even if they have run.
      if (i == 2) throw ConversionStop(MessageId::StopLoopUnpaired);
      if (i == 4) throw ConversionFailure("later failure");
    });
    FAIL() << "no exception";
  } catch (const ConversionStop& e) {
    EXPECT_STREQ(e.what(), "なんで？");
  }
  EXPECT_EQ(f.conv.errors.Texts(), (std::vector<std::string>{"track 0", "track 1", "track 2"}));
}

TEST_P(TrackWork, AFailingFirstStepEndsTheStageBeforeItsTrackWorks) {
  Fixture f(GetParam());
  std::atomic<int> worked{0};
  // The other four tracks add at most 4 together, so a sum below 100 proves that track 3 never
  // reached its work, however many of the others did.
  EXPECT_THROW(RunStage(
                   f.conv, 5, [&](Conversion&, size_t i) { worked += i == 3 ? 100 : 1; },
                   [](Conversion& c, size_t i) {
                     c.AddError("first " + std::to_string(i));
                     if (i == 3) throw ConversionFailure("no");
                   }),
               ConversionFailure);
  EXPECT_EQ(f.conv.errors.Texts(), (std::vector<std::string>{"first 0", "first 1", "first 2", "first 3"}));
  EXPECT_LT(worked.load(), 100);
}

TEST_P(TrackWork, NoTracksIsNothingToDo) {
  Fixture f(GetParam());
  ForEachTrack(f.conv, 0, [](Conversion&, size_t) { FAIL(); });
  EXPECT_TRUE(f.conv.errors.empty());
}

// Two stages that log what they did: "<stage>:<track>".
std::vector<TrackStage> LoggingStages(std::mutex& mutex, std::vector<std::string>& log, size_t failingTrack = 99) {
  auto step = [&mutex, &log, failingTrack](int stage) {
    return TrackPipelineStep{[&mutex, &log, stage, failingTrack](Conversion& c, size_t i) {
      c.AddError(std::to_string(stage) + ":" + std::to_string(i));
      {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(std::to_string(stage) + ":" + std::to_string(i));
      }
      if (stage == 1 && i == failingTrack) throw ConversionFailure("no");
    }};
  };
  return {{step(0)}, {step(1)}};
}

// The log shows the order of running, track by track, while the messages come out stage by stage,
// because each Collect joins one stage's messages over all tracks.
TEST(TrackPipeline, OnOneThreadATrackGoesThroughEveryStageBeforeTheNextBegins) {
  Fixture f(1);
  std::mutex mutex;
  std::vector<std::string> log;
  TrackPipeline pipeline(f.conv, 3, LoggingStages(mutex, log));
  pipeline.Run();
  EXPECT_EQ(log, (std::vector<std::string>{"0:0", "1:0", "0:1", "1:1", "0:2", "1:2"}));
  pipeline.Collect(0);
  pipeline.Collect(1);
  EXPECT_EQ(f.conv.errors.Texts(), (std::vector<std::string>{"0:0", "0:1", "0:2", "1:0", "1:1", "1:2"}));
}

// Only the second stage stops at track 1. The first stage still runs for tracks 2 to 4, so
// Collect(0) succeeds in full, and Collect(1) joins "1:0" and "1:1" before it throws.
TEST_P(TrackWork, ALaterStageFailingStillRunsTheEarlierStagesOfEveryTrack) {
  Fixture f(GetParam());
  std::mutex mutex;
  std::vector<std::string> log;
  TrackPipeline pipeline(f.conv, 5, LoggingStages(mutex, log, 1));
  pipeline.Run();
  EXPECT_EQ(pipeline.FailedStage(), 1u);
  EXPECT_EQ(pipeline.FailedTrack(), 1u);
  pipeline.Collect(0);
  EXPECT_THROW(pipeline.Collect(1), ConversionFailure);
  EXPECT_EQ(f.conv.errors.Texts(), (std::vector<std::string>{"0:0", "0:1", "0:2", "0:3", "0:4", "1:0", "1:1"}));
  for (const char* done : {"0:0", "0:1", "0:2", "0:3", "0:4"})
    EXPECT_NE(std::find(log.begin(), log.end(), done), log.end()) << done;
}

// A track counts as in flight from its first stage to the end of its last. The wait comes before
// the count goes down, so tracks pile up if nothing holds them back. The check is an upper bound
// because a single thread never has more than one under way.
TEST_P(TrackWork, NoMoreTracksAreBegunThanAllowedInFlight) {
  Fixture f(GetParam());
  std::mutex mutex;
  size_t inFlight = 0, most = 0;
  TrackStep begin = [&](Conversion&, size_t) {
    std::lock_guard<std::mutex> lock(mutex);
    most = std::max(most, ++inFlight);
  };
  TrackStep end = [&](Conversion&, size_t i) {
    SlowForEarlyTracks(i, 8);
    std::lock_guard<std::mutex> lock(mutex);
    --inFlight;
  };
  TrackPipeline pipeline(f.conv, 8, {{{begin}}, {{end}}});
  pipeline.LimitInFlight(2);
  pipeline.Run();
  EXPECT_LE(most, 2u);
}

// Seven threads are more than the tracks of some tests and fewer than the eight of others, so both
// idle workers and waiting tracks occur.
INSTANTIATE_TEST_SUITE_P(Threads, TrackWork, ::testing::Values(1, 2, 7),
                         [](const auto& info) { return std::to_string(info.param) + "threads"; });

}  // namespace
}  // namespace vivivav
