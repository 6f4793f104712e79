// Per-track work on several threads gives what one track after another gives.
#include "core/track_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/conversion.h"

namespace vivivav {
namespace {

struct Fixture {
  explicit Fixture(size_t threads) { session.workerThreads = threads; }
  Session session;
  RecordingHost host;
  Conversion conv{session, host};
};

// Later tracks finish first, so the order of the messages cannot come from the order of finishing.
void SlowForEarlyTracks(size_t i, size_t count) {
  std::this_thread::sleep_for(std::chrono::milliseconds(5 * (count - i)));
}

class TrackWork : public ::testing::TestWithParam<size_t> {};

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

TEST_P(TrackWork, FirstStepsRunInOrderOnTheCallingThreadBeforeTheirTracksWork) {
  Fixture f(GetParam());
  const auto caller = std::this_thread::get_id();
  std::mutex mutex;
  std::vector<std::string> log;
  std::vector<int> firstDone(8, 0);
  bool workBeforeFirst = false;
  ForEachTrack(
      f.conv, 8,
      [&](Conversion&, size_t i) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!firstDone[i]) workBeforeFirst = true;
      },
      [&](Conversion&, size_t i) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(std::to_string(i));
        firstDone[i] = 1;
      });
  EXPECT_EQ(log, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"}));
  EXPECT_FALSE(workBeforeFirst);
}

TEST_P(TrackWork, AFailingTrackKeepsWhatCameBeforeItAndDropsWhatCameAfter) {
  Fixture f(GetParam());
  try {
    ForEachTrack(f.conv, 6, [](Conversion& c, size_t i) {
      SlowForEarlyTracks(i, 6);
      c.AddError("track " + std::to_string(i));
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
  EXPECT_THROW(ForEachTrack(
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

INSTANTIATE_TEST_SUITE_P(Threads, TrackWork, ::testing::Values(1, 2, 7),
                         [](const auto& info) { return std::to_string(info.param) + "threads"; });

}  // namespace
}  // namespace vivivav
