// A conversion works on its tracks one after another (or a few at once), each through analysis,
// renumbering and effects; what it says and leaves is what finishing each stage for every track
// before the next gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/driver.h"
#include "support/test_support.h"

namespace vivivav {
namespace {

using Texts = std::vector<std::string>;

struct Result {
  Texts messages;       // text and line of each, in order
  std::string failure;  // what stopped the conversion, if anything
  size_t glideEnvelopes = 0;
  Texts debugFiles;
};

// Track A has thousands of events before its last line, so that the later tracks are through
// their own stages by the time A's lines are built when several threads work.
std::string Song(const std::string& lastOfA) {
  std::string a;
  for (int i = 0; i < 3000; ++i) a += "c8";
  return "@v5 = {15 10}\n@v7 = {15 10}\n"
         "A " +
         a + " r4*c4 " + lastOfA +
         " {c d e\n"
         "B {c d e\nB @v7 c4 r8*c4 c4*e4\n"
         "C {c d e\nC @v7 d4 r4*d4 d4*g4\n";
}

Result Convert(const std::string& song, size_t threads) {
  test::TempDir dir;
  Session session;
  session.workerThreads = threads;
  session.settings.CompileTrack = "A";
  session.settings.Delay = 1;
  session.settings.AnalysisFile = dir.file("dbg_");
  RecordingHost host;
  Conversion conv(session, host);
  conv.stdinBytes = song;
  conv.releaseTrackWork = true;
  Result r;
  try {
    RunConversion(conv, kStandardStream, 1);
  } catch (const ConversionStop& stop) {
    r.failure = stop.what();
  }
  for (const auto& m : conv.errors.Items())
    r.messages.push_back(m.text + " @" + std::to_string(m.First() ? m.First()->at.line : 0));
  r.glideEnvelopes = session.kept.EP.size();
  for (const char* track : {"A", "B", "C"})
    if (test::FileExists(dir.file(std::string("dbg_") + track + ".txt"))) r.debugFiles.push_back(track);
  return r;
}

const Texts kAnalysed = {"連符が閉じていません: {cde @3",
                         "連符が閉じていません: {cdec4r8*c4c4*e4 @4",
                         "連符が閉じていません: {cded4r4*d4d4*g4 @6",
                         "トラックBの定義番号が変わりました。CompileTrackにBを加えてください @5",
                         "トラックCの定義番号が変わりました。CompileTrackにCを加えてください @7",
                         "休符にはポルタメントをかけられません: r4*c4 @3"};

class ConversionStages : public ::testing::TestWithParam<size_t> {};

// Every track's analysis messages, then every track's renumbering, then every track's effects.
TEST_P(ConversionStages, MessagesComeStageByStageEachInTrackOrder) {
  const Result r = Convert(Song("c d"), GetParam());
  Texts expected = kAnalysed;
  for (const char* m :
       {"休符にはポルタメントをかけられません: r8*c4 @5",
        "トラックBのポルタメント・タイ・エコーは出力に反映されません。CompileTrackにBを加えてください @5",
        "休符にはポルタメントをかけられません: r4*d4 @7",
        "トラックCのポルタメント・タイ・エコーは出力に反映されません。CompileTrackにCを加えてください @7"})
    expected.push_back(m);
  EXPECT_EQ(r.messages, expected);
  EXPECT_EQ(r.failure, "");
  EXPECT_EQ(r.glideEnvelopes, 2u);  // B's and C's glides
  EXPECT_EQ(r.debugFiles, (Texts{"A", "B", "C"}));
}

// The first track stops when its lines are built: the later tracks were still analysed and
// renumbered (messages and debug files), but their effects are neither said nor numbered.
TEST_P(ConversionStages, AFirstTrackStoppingInItsEffectsKeepsTheEarlierStagesOfAllTracks) {
  const Result r = Convert(Song("[c d"), GetParam());
  Texts expected = kAnalysed;
  expected.push_back("ループが閉じていません: [ @3");
  EXPECT_EQ(r.messages, expected);
  EXPECT_EQ(r.failure, "なんで？");
  EXPECT_EQ(r.glideEnvelopes, 0u);
  EXPECT_EQ(r.debugFiles, (Texts{"A", "B", "C"}));
}

// Packing says its messages after the analysis of every track and before the effects.
TEST_P(ConversionStages, PackingSpeaksBetweenTheAnalysisAndTheEffects) {
  std::string song;
  for (int n = 0; n < 32768; ++n) song += "@v" + std::to_string(n) + " = {" + std::to_string(n) + "}\n";
  song += "@v0 = {99999}\nA {c d e\nB r4*c4\n";
  const Result r = Convert(song, GetParam());
  EXPECT_EQ(r.messages, (Texts{"連符が閉じていません: {cde @32770", "定義が多すぎて番号を付け直せません: @v @0",
                               "休符にはポルタメントをかけられません: r4*c4 @32771"}));
}

INSTANTIATE_TEST_SUITE_P(Threads, ConversionStages, ::testing::Values(1, 4),
                         [](const auto& info) { return std::to_string(info.param) + "threads"; });

}  // namespace
}  // namespace vivivav
