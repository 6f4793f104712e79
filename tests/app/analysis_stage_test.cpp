// The analysis stage refuses track text that would take gigabytes as events.
#include <gtest/gtest.h>

#include "app/driver.h"
#include "core/conversion.h"

namespace vivivav {
namespace {

struct StageFixture {
  Session session;
  RecordingHost host;
  Conversion conv{session, host};

  // Fills colOut directly, where WalkTrackLines would otherwise put its results, so the stage sees
  // exactly these lines without any source being read.
  void Track(const std::string& letter, const std::string& text, size_t lines) {
    clsTrack& t = conv.Tracks.Add(letter);
    for (size_t i = 0; i < lines; ++i) t.colOut.push_back(text);
  }
};

// A counts 2 * 499999 = 999998 characters and the two notes of B bring the sum to exactly 1000000,
// which is still accepted.
TEST(AnalysisStage, TrackTextOfAMillionCharactersInAllIsAnalysed) {
  StageFixture f;
  f.Track("A", std::string(499999, '~') + " \t", 2);  // blanks and tabs do not count
  f.Track("B", "c d", 1);
  EXPECT_NO_THROW(AnalysisStage(f.conv));
  EXPECT_EQ(f.conv.Tracks.Get("B").colNote.size(), 2u);
}

TEST(AnalysisStage, MoreTrackTextIsRefusedNamingTheTrackThatPassedTheLimit) {
  StageFixture f;
  f.Track("A", std::string(500000, '~'), 1);
  // 500000 in A and 500001 here make 1000001, so B is the track that passes the limit.
  f.Track("B", std::string(500000, '~') + "c", 1);
  try {
    AnalysisStage(f.conv);
    FAIL() << "no refusal";
  } catch (const ConversionFailure& e) {
    EXPECT_STREQ(e.what(), "トラックが長すぎます: B (全トラックで1000000文字まで)");
  }
  EXPECT_TRUE(f.conv.Tracks.Get("B").colNote.empty());
}

}  // namespace
}  // namespace vivivav
