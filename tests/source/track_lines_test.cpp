// Track lines: letters, label and jump markers, tracks keyed without letter case, the jump walk.
#include "source/track_lines.h"

#include <gtest/gtest.h>

#include <tuple>

#include "source/source_fixture.h"

namespace vivivav {
namespace {

using test::SourceFixture;
using Lines = TextList;

TEST(SplitTrackLine, MarkerSearchOrder) {
  struct Case {
    const char* line;
    const char* letters;
    const char* text;
    const char* after;
    int label, jump;
  } cases[] = {
      {"ABC  cde  ", "ABC", "cde", "", -1, -1},
      {"A@3 c", "A", "@3 c", "", -1, -1},
      {"A c@label1 d", "A", "c", " d", 1, -1},
      {"A c @JUMP3 ignored", "A", "c ", " ignored", -1, 3},
      {"A c@JUMP2 d@LABEL1 e", "A", "c@JUMP2 d", " e", 1, -1},  // a label beats any jump
      {"A c@LABEL1 d@LABEL5 e", "A", "c@LABEL1 d", " e", 5, -1},
      {"A c@LaBeL12", "A", "c", "2", 1, -1},
      {"A @jump0@jump9", "A", "@jump0", "", -1, 9},
      {"AB", "AB", "", "", -1, -1},
      {"A c@LABEL d", "A", "c@LABEL d", "", -1, -1},  // no digit, no marker
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    TrackLineParts p = SplitTrackLine(line, LetterRunLength(line));
    EXPECT_EQ(p.letters, c.letters) << c.line;
    EXPECT_EQ(p.text, c.text) << c.line;
    EXPECT_EQ(p.afterMarker, c.after) << c.line;
    EXPECT_EQ(p.label, c.label) << c.line;
    EXPECT_EQ(p.jump, c.jump) << c.line;
  }
}

TEST(TrackLines, LettersNameTracksInOrderAndShareTheText) {
  SourceFixture f;
  f.Read("BA c d\nC@1 e\nAC\n");
  ASSERT_EQ(f.conv.Tracks.size(), 3u);
  EXPECT_EQ(f.conv.Tracks[0].Trk, "B");
  EXPECT_EQ(f.conv.Tracks[1].Trk, "A");
  EXPECT_EQ(f.conv.Tracks[2].Trk, "C");
  EXPECT_EQ(f.Out("A"), (Lines{"c d"}));
  EXPECT_EQ(f.Out("B"), (Lines{"c d"}));
  EXPECT_EQ(f.Out("C"), (Lines{"@1 e"}));  // the letters-only line adds nothing
  EXPECT_EQ(f.conv.Tracks.Get("A").colLine.size(), 2u);
}

TEST(TrackLines, TrackKeysKeepLetterCase) {
  SourceFixture f;
  f.Read("a c\nA d\nbB e\n");
  ASSERT_EQ(f.conv.Tracks.size(), 4u);
  EXPECT_EQ(f.conv.Tracks[0].Trk, "a");
  EXPECT_EQ(f.conv.Tracks[1].Trk, "A");
  EXPECT_EQ(f.conv.Tracks[2].Trk, "b");
  EXPECT_EQ(f.conv.Tracks[3].Trk, "B");
  EXPECT_EQ(f.Out("a"), (Lines{"c"}));
  EXPECT_EQ(f.Out("A"), (Lines{"d"}));
  EXPECT_EQ(f.Out("b"), (Lines{"e"}));
  EXPECT_EQ(f.Out("B"), (Lines{"e"}));
}

TEST(TrackLines, OtherFirstCharactersMakeHeaderLines) {
  SourceFixture f;
  f.Read(" A c\n1A\n#title x\nA d\n@EP0 = {1}\n");
  // A definition line leaves an empty entry in the header: its record went into the registry.
  EXPECT_EQ(f.conv.HeaderLines, (Lines{" A c", "1A", "#title x", ""}));
  EXPECT_EQ(f.conv.session.kept.EP.size(), 1u);
  EXPECT_EQ(f.Out("A"), (Lines{"d"}));
}

TEST(TrackLines, LabelAndJumpSplitTheLine) {
  SourceFixture f;
  f.Read("A c@LABEL1 d\nA e@JUMP1 f\n");
  const auto& lines = f.conv.Tracks.Get("A").colLine;
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].str, "c");
  EXPECT_EQ(lines[1].lbl, 1);
  EXPECT_EQ(lines[1].str, " d");
  EXPECT_EQ(lines[2].str, "e");
  // The walk clears the jump it has taken.
  EXPECT_EQ(lines[2].gotoLbl, -1);
  EXPECT_EQ(f.Out("A"), (Lines{"c", " d", "e", "e"}));
}

TEST(TrackLines, EveryTrackOfALineGetsItsPiecesAndARepeatedLetterTwice) {
  SourceFixture f;
  f.Read("BA  c@LABEL1 d\nAA e\n");
  const auto pieces = [&](const std::string& letter) {
    std::vector<std::tuple<int16_t, std::string, uint32_t, uint32_t>> out;
    for (const clsLine& l : f.conv.Tracks.Get(letter).colLine) out.emplace_back(l.lbl, l.str, l.source, l.column);
    return out;
  };
  using P = std::vector<std::tuple<int16_t, std::string, uint32_t, uint32_t>>;
  const P b{{-1, "c", 0, 5}, {1, " d", 0, 13}};
  EXPECT_EQ(pieces("B"), b);
  P a = b;
  a.insert(a.end(), {{-1, "e", 1, 4}, {-1, "e", 1, 4}});
  EXPECT_EQ(pieces("A"), a);
}

TEST(JumpWalk, Walks) {
  struct Case {
    const char* source;
    Lines out;
  } cases[] = {
      {"A @LABEL1\nA x\nA y@JUMP1\nA z\n", {"x", "y", "x", "y", "z"}},
      {"A x@JUMP1\nA y\nA @LABEL1\nA z\n", {"x", "z"}},
      {"A x@JUMP7\nA y\n", {"x", "y"}},                                                        // no such label
      {"A @LABEL2 a\nA b\nA @LABEL2 c\nA d@JUMP2\n", {" a", "b", " c", "d", "b", " c", "d"}},  // the first label
      {"A @LABEL1\nA x@JUMP1\nB @LABEL1 y\nB z\n", {"x", "x"}},  // jumps stay in their track
      // Two jumps back, each taken once.
      {"A @LABEL1\nA x@JUMP1\nA y@JUMP1\n", {"x", "x", "y", "x", "y"}},
  };
  for (const auto& c : cases) {
    SourceFixture f;
    f.Read(c.source);
    EXPECT_EQ(f.Out("A"), c.out) << c.source;
  }
}

TEST(JumpWalk, ManyJumpsStillEnd) {
  std::string source = "A @LABEL1\n";
  for (int i = 0; i < 200; ++i) source += "A x@JUMP1\n";
  SourceFixture f;
  f.Read(source);
  // Jump k replays the k lines before it: 200 + (1 + ... + 200) lines.
  EXPECT_EQ(f.Out("A").size(), 200u + 200u * 201u / 2u);
  EXPECT_TRUE(f.Errors().empty());
}

TEST(JumpWalk, JumpsStopOnceTheyHaveReplayedTheLimit) {
  std::string source = "A @LABEL1\nB @LABEL1\n";
  for (int i = 0; i < 1000; ++i) source += "A x@JUMP1\n";
  source += "B y@JUMP1\n";  // another track has a limit of its own
  SourceFixture f;
  f.Read(source);
  // Unlimited, jump k would replay k lines: half a million in all. The last jump taken passes
  // the limit by at most the track's 1001 lines.
  EXPECT_GT(f.Out("A").size(), kMaxReplayedLines);
  EXPECT_LE(f.Out("A").size(), kMaxReplayedLines + 2 * 1001);
  EXPECT_EQ(f.Out("B"), (Lines{"y", "y"}));
  EXPECT_EQ(f.Errors(), (std::vector<std::string>{"@JUMPで繰り返す行が多すぎます: A (100000行まで)"}));
}

}  // namespace
}  // namespace vivivav
