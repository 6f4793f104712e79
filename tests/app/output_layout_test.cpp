// The sections and the two layouts of the output file, with tracks built directly.
#include <gtest/gtest.h>

#include "app/driver.h"
#include "core/conversion.h"

namespace vivivav {
namespace {

// Fills a Conversion by hand and lays it out without converting a song. The session and host come
// before conv because conv is built from them, and members are initialized in the order of
// declaration.
struct LayoutFixture {
  Session session;
  RecordingHost host;
  Conversion conv{session, host};

  // Track("A", 2) stores "A1" and "A2"; the layout puts the letter in front, hence "A A1" in the
  // expectations.
  void Track(const std::string& letter, int lines) {
    clsTrack& t = conv.Tracks.Add(letter);
    for (int i = 1; i <= lines; ++i) t.colOut.push_back(letter + std::to_string(i));
  }
  std::vector<std::string> Lines(int iLine) {
    session.settings.iLine = static_cast<int16_t>(iLine);
    return BuildOutputLines(conv);
  }
};

using Lines = std::vector<std::string>;

TEST(OutputLayout, TrackAfterTrackDropsEmptyHeaderEntries) {
  LayoutFixture f;
  f.conv.HeaderLines = {"h", ""};
  f.Track("A", 3);
  f.Track("B", 1);
  EXPECT_EQ(f.Lines(0), (Lines{"h", "A A1", "A A2", "A A3", "B B1"}));
}

TEST(OutputLayout, DefinitionLinesFollowTheHeader) {
  LayoutFixture f;
  f.conv.HeaderLines = {"h", ""};
  auto e = std::make_shared<clsEnvelope>();
  e->sType = "@EP";
  e->colValue = {"1", "2"};
  f.session.kept.EP.push_back(e);
  f.Track("A", 1);
  EXPECT_EQ(f.Lines(0), (Lines{"h", "@EP0 = { 1 2 }", "A A1"}));
  // From the same conversion, the interleaved layout keeps the empty header entry that layout 0
  // drops.
  EXPECT_EQ(f.Lines(1), (Lines{"h", "", "@EP0 = { 1 2 }", "A A1", "", ""}));
}

// The rows fit A's line count / iLine + 1 blocks, each closed by an empty line. 5 / 2 + 1 gives
// three blocks; 4 / 2 + 1 also gives three, the last without track lines. 3 / -1 + 1 is negative,
// so nothing comes out, while 3 / -5 truncates to 0 and leaves one empty block.
TEST(OutputLayout, InterleavedBlocks) {
  struct Case {
    int iLine;
    int aLines, bLines;
    Lines expected;
  } cases[] = {
      {2, 5, 1, {"A A1", "A A2", "B B1", "", "A A3", "A A4", "", "A A5", ""}},
      {2, 4, 0, {"A A1", "A A2", "", "A A3", "A A4", "", ""}},
      {1, 2, 1, {"A A1", "B B1", "", "A A2", "", ""}},
      {-1, 3, 1, {}},
      {-5, 3, 1, {""}},
  };
  for (const auto& c : cases) {
    LayoutFixture f;
    f.Track("A", c.aLines);
    f.Track("B", c.bLines);
    EXPECT_EQ(f.Lines(c.iLine), c.expected) << "iLine " << c.iLine;
  }
}

TEST(OutputLayout, NoTracksGiveOneEmptyLine) {
  LayoutFixture f;
  f.conv.HeaderLines = {"h"};
  EXPECT_EQ(f.Lines(2), (Lines{"h", ""}));
  EXPECT_EQ(f.Lines(0), (Lines{"h"}));
}

}  // namespace
}  // namespace vivivav
