// The analysis stage refuses track text that would take gigabytes as events.
#include <gtest/gtest.h>

#include "app/conversion.h"
#include "app/driver.h"

namespace vivivav {
namespace {

struct StageFixture {
  Session session;
  RecordingHost host;
  Conversion conv{session, host};

  void Track(const std::string& letter, const std::string& text, size_t lines) {
    clsTrack& t = conv.Tracks.Add(letter);
    for (size_t i = 0; i < lines; ++i) t.colOut.push_back(text);
  }
};

TEST(AnalysisStage, TrackTextOfAMillionCharactersInAllIsAnalysed) {
  StageFixture f;
  f.Track("A", "r1 \t", 250000);  // blanks and tabs do not count
  f.Track("B", "r1", 250000);
  EXPECT_NO_THROW(AnalysisStage(f.conv));
  EXPECT_EQ(f.conv.Tracks.Get("B").colNote.size(), 250000u);
}

TEST(AnalysisStage, MoreTrackTextIsRefusedNamingTheTrackThatPassedTheLimit) {
  StageFixture f;
  f.Track("A", "r1", 250000);
  f.Track("B", "c", 500001);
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
