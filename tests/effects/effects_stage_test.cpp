#include <gtest/gtest.h>

#include "app/driver.h"
#include "effects_fixture.h"

namespace vivivav {
namespace {

using test::ConversionFixture;
using test::TrackState;

// The track text "DL1 c4*e4 g4&g8 DLOF a4" under "@DL1 = { 8 16 @v3 }": the glide and the tie
// are joined before the echo cuts them, and only when Delay is 1 does the tie merge or echo run.
NoteList Events(TrackState& s) {
  s.DL = 1;
  NoteList e = {s.Note("c", "4"), s.Text("*"), s.Note("e", "4"), s.Note("g", "4"), s.Text("&"), s.Note("g", "8")};
  s.DL = 255;
  e.push_back(s.Note("a", "4"));
  return e;
}

TEST(EffectsStage, GlideAndTieJoinBeforeTheEcho) {
  for (int16_t delay : {0, 1}) {
    ConversionFixture f;
    f.session.settings.Delay = delay;
    auto def = std::make_shared<clsEnvelope>();
    def->sType = "@DL";
    def->index = 1;
    def->colValue = {"8", "16", "@v3"};
    f.conv.own.DL.push_back(def);
    TrackState s;
    clsTrack& t = f.AddTrack(Events(s));
    EffectsStage(f.conv);
    std::vector<std::string> heard;
    for (const auto& n : t.colNote)
      heard.push_back((n->IsNote() ? n->Note : n->str) + ":" + std::to_string(n->lLen()) + ":" + std::to_string(n->v) +
                      ":" + std::to_string(n->EP));
    std::vector<std::string> expected =
        delay == 1 ? std::vector<std::string>{"c:6720:-127:0", "c:960:3:0", "g:4800:-127:255", "g:960:3:255",
                                              "a:3840:-127:255"}
                   : std::vector<std::string>{"c:7680:-127:0", "g:3840:-127:255", "&:0:-127:255", "g:1920:-127:255",
                                              "a:3840:-127:255"};
    EXPECT_EQ(heard, expected) << delay;
    EXPECT_EQ(f.session.kept.EP.size(), 1u);
  }
}

// The driver asks each track to let go of its events once its lines are made; the lines are the
// same either way, and a caller that looks at the events afterwards still finds them by default.
TEST(EffectsStage, ReleasingTrackWorkKeepsTheLinesAndDropsTheEvents) {
  std::vector<std::string> lines[2];
  for (bool release : {false, true}) {
    ConversionFixture f;
    f.session.settings.CompileTrack = "A";
    f.conv.releaseTrackWork = release;
    TrackState s;
    clsTrack& t = f.AddTrack(Events(s));
    t.preStr = "c4*e4";
    EffectsStage(f.conv);
    lines[release] = t.colOut;
    EXPECT_EQ(t.colNote.empty(), release);
    EXPECT_EQ(t.preStr.empty(), release);
  }
  EXPECT_FALSE(lines[0].empty());
  EXPECT_EQ(lines[0], lines[1]);
}

}  // namespace
}  // namespace vivivav
