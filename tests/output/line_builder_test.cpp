#include <gtest/gtest.h>

#include "music/track_fixture.h"

namespace vivivav {
namespace {

using test::TrackFixture;
using Lines = std::vector<std::string>;
using Messages = std::vector<std::string>;

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// What postStr must be: the lines joined, then blanks, line ends and tabs removed in turn.
std::string RemovalsOfJoinedLines(const Lines& lines) {
  std::string joined;
  for (const auto& line : lines) joined += line;
  return ReplaceAll(ReplaceAll(ReplaceAll(joined, " ", ""), "\r\n", ""), "\t", "");
}

struct BuildCase {
  std::string track;
  std::string text;
  Lines lines;
};

void ExpectRebuilt(const BuildCase& c, int separate, int iMeas) {
  TrackFixture f;
  f.session.settings.Separate = static_cast<int16_t>(separate);
  f.session.settings.iMeas = static_cast<int16_t>(iMeas);
  EXPECT_EQ(f.Rebuild(c.track, c.text), c.lines) << c.track << " " << c.text;
  EXPECT_EQ(f.Messages(), Messages{}) << c.text;
}

TEST(LineBuilder, WritesTheTrackAsOneLine) {
  const BuildCase cases[] = {
      // The first event keeps its octave and settings.
      {"A", "o5 l8 cde", {"o4>l8cde"}},
      {"A", "o5 v10 c4 d4", {"o4v10>c4d4"}},
      {"B", "v12 [c v8 d]2", {"o4v12[v12cv8d]2"}},
      {"D", "v10 o2 @2 q6 c", {"o0v10@2q6>>c4"}},
      {"E", "v10 o1 q6 c", {"o0q6>c4"}},
      {"d", "c", {"o4c4"}},
      {"e", "v10 c", {"o4v10c4"}},
      // A first event in the start state, and a first "?", are written as they stand.
      {"A", "l8 cde", {"o4l8cde"}},
      {"A", "c o5 ? d e", {"o4t120o5l4v0@vr255q8EPOFENOFMPOFde"}},
      {"A", "n40 @n5 c", {"o4n40,4@n5c"}},
      {"A", "c (d)4 e }8 f", {"o4c4(d)4e}8f"}},
      {"A", "@t1,16 @q2 c4", {"o4@t1,16@q2c4"}},
      // Lengths longer than the few bytes an event holds inside it.
      {"A", "c d16^16^16 e2.^16^16^32 r", {"o4c4d16^16^16e2.^16^16^32r"}},
      // A loop start restates the settings of the loop's end.
      {"A", "c [d v+2 e]4", {"o4c4[v0dv2e]4"}},
      {"A", "c v10 [d]2 e", {"o4c4[v10d]2e"}},
      {"A", "[c v5 |: d :| e]2", {"o4[v0c|:v5d:|e]2"}},
      {"A", "c | d \\ e", {"o4c4|d\\e"}},
  };
  for (const auto& c : cases) ExpectRebuilt(c, 0, 4);
}

TEST(LineBuilder, TupletThatCannotBeSharedStaysAsWritten) {
  TrackFixture f;
  EXPECT_EQ(f.Rebuild("A", "{cd}%48 {c d e}%48. {cde}%40 f"), Lines{"o4c%24d%24c%16.d%16.e%16.{cde}%40f"});
  EXPECT_EQ(f.Messages(), Messages{"連符の長さを割り切れません: %40"});
}

TEST(LineBuilder, CutsLinesByMeasures) {
  const std::string measure = "c4c4c4c4  ";
  const BuildCase cases[] = {
      {"A", Repeat("c4 ", 32), {"o4" + Repeat(measure, 4), Repeat(measure, 4), ""}},
      {"A", "c4 c4 c4 c2 c4 c4 c4", {"o4c4c4c4c2/*ずれてる(48/192)*/  c4c4c4  "}},
      // The bar line after a loop comes after its close and count.
      {"A", "[c4 d4]4 e1", {"o4[c4d4]4  e1  "}},
      {"A", "[c4 d4 [e4 f4]2]2 g1", {"o4[c4d4[e4f4]2]2  g1  ", ""}},
      {"D", "c1", {"o0c1"}},
      {"A", "c1 c1 c1 c1 c1", {"o4c1c1  c1  c1  ", "c1  "}},
      {"A", "c2 c1 c1 c1 c1 c1", {"o4c2" + Repeat("c1/*ずれてる(96/192)*/  ", 4), "c1/*ずれてる(96/192)*/  "}},
  };
  for (const auto& c : cases) ExpectRebuilt(c, 1, 4);
}

TEST(LineBuilder, NestedLoopsCountInTheLoopAroundThem) {
  const BuildCase cases[] = {
      {"A", "[[c8]2 d4]2 e1", {"o4[[c8]2d4]2  ", "e1  ", ""}},
      {"B", "[c4 | [d8]2 e4]2 f1", {"o4[c4|[d8]2e4]2  ", "f1  ", ""}},
      // Twelve levels deep: every level is timed.
      {"A",
       Repeat("[", 12) + "c16" + Repeat("]2", 12) + " d1",
       {"o4" + Repeat("[", 12) + "c16" + Repeat("]2", 12) + "  ", "d1  ", ""}},
  };
  for (const auto& c : cases) ExpectRebuilt(c, 1, 1);
}

// A loop played once or never moves the place back from where its body ended, even before the
// start: the bar lines after it, and the one its close takes over from the last note, count
// from there.
TEST(LineBuilder, LoopsPlayedOnceOrNeverMoveTheBarLinesBack) {
  const BuildCase cases[] = {
      {"A", "c2 [d2 e1]0 f2 g1", {"o4c2[d2  ", "e1]0/*ずれてる(96/192)*/  ", "f2  g1  "}},
      {"A", "c2 [d1]1 e2 f1", {"o4c2[d1]1/*ずれてる(96/192)*/  ", "e2  ", "f1  ", ""}},
      {"A", "[c1 [d2]0]3 e1", {"o4[c1  ", "[d2]0]3  ", "e1  ", ""}},
      {"A", "c4 [d2 | e1]1 f2. g1", {"o4c4[d2|e1]1f2./*ずれてる(96/192)*/  ", "g1/*ずれてる(96/192)*/  ", ""}},
      // Before the start of the song: measures count towards 0 there.
      {"A", "[c1 | d2]0 e2. f2 g1", {"o4[c1  ", "|d2]0/*ずれてる(-96/192)*/  e2.f2g1/*ずれてる(144/192)*/  "}},
      {"A",
       "[c1 | d1 d1]0 e2. f2 g1 a1",
       {"o4[c1  ", "|d1  ", "d1]0  ",
        "e2./*ずれてる(-48/192)*/  f2/*ずれてる(-144/192)*/  g1a1/*ずれてる(48/192)*/  "}},
  };
  for (const auto& c : cases) ExpectRebuilt(c, 1, 1);
}

TEST(LineBuilder, FrameCalcPlacesEventsAndMeasures) {
  TrackFixture f;
  clsTrack& t = f.Parse("A", "c4 [d2 | e4]3 f2 g4");
  t.frameCalc(f.conv);
  // [d2 | e4]3 from 48: two full passes and a last one without the e4, ending at 432.
  struct Pos {
    int st, ed, measEnd;
  };
  std::vector<Pos> got;
  for (const auto& e : t.colNote) got.push_back({e->PosSt, e->PosEd, e->MeasEnd});
  const std::vector<std::pair<int, int>> expected = {{0, 48},    {48, 48},   {48, 144},  {144, 144},
                                                     {144, 432}, {192, 192}, {432, 528}, {528, 576}};
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].st, expected[i].first) << i;
    EXPECT_EQ(got[i].ed, expected[i].second) << i;
  }
  EXPECT_EQ(got[4].measEnd, 0);   // the loop's last note hands its status to the "]"
  EXPECT_EQ(got[5].measEnd, 48);  // 432 = 2 * 192 + 48
  EXPECT_EQ(got[6].measEnd, 0);
  EXPECT_EQ(got[7].measEnd, -1);
}

// LoopOut names the close by its 1-based place in the event list; 0 is kept for "none".
TEST(LineBuilder, LoopOpenKnowsTheOneBasedPlaceOfItsClose) {
  TrackFixture f;
  clsTrack& t = f.Parse("A", "c4 [d4 |: e4 :| f4]2");
  t.MakecolOut(f.conv);
  ASSERT_EQ(t.colNote.size(), 8u);
  EXPECT_EQ(t.colNote[1]->LoopOut, 8);  // "[" pairs with "]"
  EXPECT_EQ(t.colNote[3]->LoopOut, 6);  // "|:" pairs with ":|"
  EXPECT_EQ(t.colNote[0]->LoopOut, 0);
}

TEST(LineBuilder, TracksWithoutNotesHaveNoLines) {
  TrackFixture f;
  EXPECT_EQ(f.Rebuild("A", "t150 v10 [ ]2"), Lines{});
  TrackFixture g;
  EXPECT_EQ(g.Rebuild("A", ""), Lines{});
}

TEST(LineBuilder, LoopOpenWithoutCloseStops) {
  for (const char* text : {"[c d", "c [d", "[c]2 [d"}) {
    TrackFixture f;
    clsTrack& t = f.Parse("A", text);
    EXPECT_THROW(t.MakecolOut(f.conv), ConversionStop) << text;
    EXPECT_EQ(f.Messages(), Messages{"ループが閉じていません: ["}) << text;
  }
  TrackFixture f;
  clsTrack& t = f.Parse("A", "c |:d");
  EXPECT_THROW(t.MakecolOut(f.conv), ConversionStop);
  EXPECT_EQ(f.Messages(), Messages{"ループが閉じていません: |:"});
}

TEST(LineBuilder, UnusableLoopsAreReported) {
  struct Case {
    const char* text;
    Lines lines;
    const char* message;
  } cases[] = {
      // A missing or unreadable count times the loop as played twice.
      {"[c2] c1", {"o4[c2]  ", "c1  ", ""}, "ループ回数がありません: ]"},
      {"[c2]$2 r1", {"o4[c2]$2  ", "r1  ", ""}, "ループ回数が正しくありません: ]$2"},
      {"[c2]-1 c1", {"o4[c2]-1  ", "c1  ", ""}, "ループ回数が正しくありません: ]-1"},
      // A close outside every loop changes no position.
      {"c2 ]3 c2 c1", {"o4c2]3c2  ", "c1  ", ""}, "対応する[がありません: ]3"},
  };
  for (const auto& c : cases) {
    TrackFixture f;
    f.session.settings.Separate = 1;
    f.session.settings.iMeas = 1;
    EXPECT_EQ(f.Rebuild("A", c.text), c.lines) << c.text;
    EXPECT_EQ(f.Messages(), Messages{c.message}) << c.text;
  }
}

TEST(LineBuilder, LoopBeforeAnyNoteMovesNothing) {
  TrackFixture f;
  f.session.settings.Separate = 1;
  f.session.settings.iMeas = 1;
  EXPECT_EQ(f.Rebuild("A", "[v10]2 c1"), (Lines{"o4[v0]2v10c1  ", ""}));
  EXPECT_EQ(f.Messages(), Messages{});
}

TEST(LineBuilder, HugeLoopCountsSaturateWithAMessage) {
  TrackFixture f;
  f.session.settings.Separate = 1;
  clsTrack& t = f.Parse("A", Repeat("[", 6) + "c1" + Repeat("]32767", 6) + "d1");
  t.MakecolOut(f.conv);
  EXPECT_EQ(t.colNote.back()->PosSt, std::numeric_limits<int32_t>::max());
  ASSERT_EQ(f.Messages().size(), 1u);
  EXPECT_EQ(f.Messages()[0].rfind("数値が範囲外です: ", 0), 0u);
}

TEST(LineBuilder, LoopCountOfAnyNumberOfDigitsSaturates) {
  TrackFixture f;
  f.session.settings.Separate = 1;
  clsTrack& t = f.Parse("A", "[c1]" + Repeat("9", 40) + " d1");
  t.MakecolOut(f.conv);
  EXPECT_EQ(t.colNote.back()->PosSt, std::numeric_limits<int32_t>::max());
}

TEST(LineBuilder, MeasuresPerLineBelowOneCountsAsOne) {
  for (int iMeas : {0, -3}) {
    TrackFixture f;
    f.session.settings.Separate = 1;
    f.session.settings.iMeas = static_cast<int16_t>(iMeas);
    EXPECT_EQ(f.Rebuild("A", "c1 c1 c1"), (Lines{"o4c1c1  ", "c1  ", ""}));
    EXPECT_EQ(f.Messages(), Messages{"iMeasが1未満のため1小節ごとに区切ります: iMeas=" + std::to_string(iMeas)});
  }
}

TEST(LineBuilder, PostStrIsTheRebuiltTextWithoutBlanks) {
  TrackFixture f;
  f.session.settings.Separate = 1;
  clsTrack& t = f.Parse("A", Repeat("c4", 8));
  t.MakecolOut(f.conv);
  EXPECT_EQ(t.postStr, "o4" + Repeat("c4", 8));
  EXPECT_EQ(t.preStr, Repeat("c4", 8));
}

TEST(LineBuilder, PostStrDropsBlanksThenLineEndsThenTabs) {
  // No parsed event holds these characters; events made by hand show the order of the removals.
  const char* texts[] = {
      "K\r \n",           "K\r\t\n", "K\r\r\n\n", "K\t \r", "\nK", "K\r", " \nK\r\n", "K\rKKKKKKKKKKKKKKKK\n",
      "KKKKKKKKKKKKKK\r", "\n"};
  TrackFixture f;
  clsTrack& t = f.Parse("A", "c4");
  for (const char* text : texts) {
    clsNote e;
    e.Init(t);
    e.str = text;
    t.colNote.push_back(t.noteStore.Make(e));
  }
  t.MakecolOut(f.conv);
  EXPECT_EQ(t.postStr, RemovalsOfJoinedLines(t.colOut));
  EXPECT_EQ(t.postStr, "o4c4KK\r\nK\r\nKKKKK\r" + std::string(16, 'K') + "\n" + std::string(14, 'K'));
}

TEST(LineBuilder, PostStrRemovesALineEndSplitOverTwoLines) {
  TrackFixture f;
  f.session.settings.Separate = 1;
  f.session.settings.iMeas = 1;
  clsTrack& t = f.Parse("A", "[c1]2 c1");
  t.colNote[2]->Val1 = "2\r";
  clsNote e;
  e.Init(t);
  e.str = "\nK";
  t.colNote.insert(t.colNote.begin() + 3, t.noteStore.Make(e));
  t.MakecolOut(f.conv);
  EXPECT_EQ(t.colOut, (Lines{"o4[c1]2\r  ", "\nKc1  ", ""}));
  EXPECT_EQ(t.postStr, RemovalsOfJoinedLines(t.colOut));
  EXPECT_EQ(t.postStr, "o4[c1]2Kc1");
}

}  // namespace
}  // namespace vivivav
