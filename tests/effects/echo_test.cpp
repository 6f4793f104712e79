/*
 * Runs small tracks through the echo and looks at the notes that come out, their lengths in ticks
 * and their volumes. DefineEcho stores an "@DL" definition in the conversion, TrackState makes the
 * events, EchoTrack runs clsTrack::Delay on them, and HeardNotes cuts the result down to what can
 * be compared. An event takes DL, Q and the default length from the state when it is made, so
 * those fields have to be set first. The tests go from a fixed cut length to cuts by Q, and then
 * to how groups are found, shared and refused.
 */
#include "effects/echo.h"

#include <gtest/gtest.h>

#include <set>

#include "effects_fixture.h"
#include "music/length.h"

namespace vivivav {
namespace {

using test::ConversionFixture;
using test::TrackState;

// The values are the wait, then the cut length or a mode such as "Q" or "OF", then the echo
// volume. A group finds its definition by number, so this must run before Delay.
void DefineEcho(ConversionFixture& f, int16_t number, std::vector<std::string> values) {
  auto e = std::make_shared<clsEnvelope>();
  e->sType = "@DL";
  e->index = number;
  e->colValue = std::move(values);
  f.conv.own.DL.push_back(e);
}

struct Heard {
  std::string note;
  int32_t ticks;
  int16_t v;
  bool operator==(const Heard&) const = default;
};

// Lets a failed comparison print notes as "c:2880@-127".
std::ostream& operator<<(std::ostream& o, const Heard& h) { return o << h.note << ":" << h.ticks << "@" << h.v; }

// An event that is no note is listed by its text, so commands can be checked in their place among
// the notes.
std::vector<Heard> HeardNotes(const NoteList& events) {
  std::vector<Heard> out;
  for (const auto& e : events) out.push_back({std::string(e->IsNote() ? e->Note : e->str), e->lLen(), e->v});
  return out;
}

// The track text "DL1 c4 d4" (or with other notes) under the definition given.
NoteList EchoTrack(ConversionFixture& f, std::vector<std::string> def, const NoteList& notes) {
  // Sets DL on the events after they are made, so a test using this helper need not set it in the
  // state. The definition is always number 1.
  DefineEcho(f, 1, std::move(def));
  for (const auto& n : notes) n->DL = 1;
  clsTrack& t = f.AddTrack(notes);
  t.Delay(f.conv);
  return t.colNote;
}

// The volume of the start state, and the base for "v" texts: v5 is -127 + 5 = -122. An "@v" text
// gives its number directly.
constexpr int16_t kVol0 = -127;

// The unit is 960 ticks, so each quarter is 3 steps of its own sound and 1 of echo. Two steps back
// from either tail lies the same note, so c's tail is c and d's tail is d.
TEST(EchoPlain, CutTailsSoundTheEchoTwoStepsBack) {
  TrackState s;
  ConversionFixture f;
  NoteList out = EchoTrack(f, {"8", "16", "@v3"}, {s.Note("c", "4"), s.Note("d", "4")});
  EXPECT_EQ(HeardNotes(out),
            (std::vector<Heard>{{"c", 2880, kVol0}, {"c", 960, 3}, {"d", 2880, kVol0}, {"d", 960, 3}}));
  EXPECT_EQ(out[0]->Length, "8^16");
  EXPECT_EQ(out[1]->Length, "16");
  for (const auto& e : out) EXPECT_EQ(e->Q, 8);
  EXPECT_TRUE(f.errors().empty());
}

// The last step of c and the first two of the rest hear c and join into 3 x 960 = 2880 ticks. The
// remaining two hear the rest itself, 1920 ticks.
TEST(EchoPlain, RestIsFilledByTheEchoAtTheNotesPlace) {
  TrackState s;
  ConversionFixture f;
  NotePtr rest = s.Note("r", "4");
  NoteList out = EchoTrack(f, {"8", "16", "@v3"}, {s.Note("c", "4"), rest});
  EXPECT_EQ(HeardNotes(out), (std::vector<Heard>{{"c", 2880, kVol0}, {"c", 2880, 3}, {"r", 1920, 3}}));
  for (const auto& e : out) {
    EXPECT_EQ(e->index, 1);
    // The rest that comes out is a new event, not the one collected.
    EXPECT_NE(e, rest);
  }
}

// An eighth of 1920 ticks is less than two cuts of 1920, so no tail is taken. The rest hears one
// step back: first c for 960 ticks, then itself.
TEST(EchoPlain, ShortNotesAreNotCutAndEqualNeighboursStayApart) {
  TrackState s;
  ConversionFixture f;
  NoteList out = EchoTrack(f, {"16", "8", "v5"}, {s.Note("c", "8"), s.Note("c", "8"), s.Note("r", "8")});
  EXPECT_EQ(HeardNotes(out),
            (std::vector<Heard>{{"c", 1920, kVol0}, {"c", 1920, kVol0}, {"c", 960, -122}, {"r", 960, -122}}));
}

// The second rest takes the first one's number, so both join into 3840 + 1920 = 5760 ticks.
TEST(EchoPlain, GroupOfRestsStaysRestsAtTheEchoVolume) {
  TrackState s;
  ConversionFixture f;
  NoteList out = EchoTrack(f, {"8", "16", "@v3"}, {s.Note("r", "4"), s.Note("r", "8")});
  EXPECT_EQ(HeardNotes(out), (std::vector<Heard>{{"r", 5760, 3}}));
}

// Over an echo rest a cut tail keeps its own pitch, octave included.
TEST(EchoPlain, TailOverAnEchoRestKeepsItsOctave) {
  TrackState s;
  ConversionFixture f;
  s.Oct = 5;
  NotePtr rest = s.Note("r", "4");
  s.Oct = 4;
  // The wait is 4 steps, so the tail of c at step 7 hears step 3, which is a rest of octave 5.
  // Only the volume is taken from it.
  NoteList out = EchoTrack(f, {"4", "16", "@v3"}, {rest, s.Note("c", "4")});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(HeardNotes(out)[2], (Heard{"c", 960, 3}));
  EXPECT_EQ(out[2]->Oct, 4);
}

// Q 6 leaves 2/8 of a quarter as tail, 960 ticks, so the result equals that of a fixed cut of 16.
// The mode is accepted in either case.
TEST(EchoQuantize, TailOfEachNoteByItsQ) {
  TrackState s;
  s.Q = 6;
  for (const char* mode : {"Q", "q"}) {
    ConversionFixture f;
    NoteList out = EchoTrack(f, {"8", mode, "@v3"}, {s.Note("c", "4"), s.Note("d", "4")});
    EXPECT_EQ(HeardNotes(out),
              (std::vector<Heard>{{"c", 2880, kVol0}, {"c", 960, 3}, {"d", 2880, kVol0}, {"d", 960, 3}}))
        << mode;
    // Q 8 leaves no tail, so a tail that is now a note of its own is not cut again.
    for (const auto& e : out) EXPECT_EQ(e->Q, 8);
  }
}

TEST(EchoQuantize, FullQHasNoTailAndZeroQIsAllEcho) {
  TrackState s;
  ConversionFixture f;
  NotePtr a = s.Note("c", "4");
  // Set between the two events, so c keeps the start value 8 and only d gets 0.
  s.Q = 0;
  NotePtr b = s.Note("d", "4");
  NoteList out = EchoTrack(f, {"8", "Q", "@v3"}, {a, b});
  // d is all echo: c's last half, then d's first half.
  EXPECT_EQ(HeardNotes(out), (std::vector<Heard>{{"c", 3840, kVol0}, {"c", 1920, 3}, {"d", 1920, 3}}));
}

TEST(EchoDispatch, GroupsAreRunsOfOneNumberAndOtherEventsKeepTheirPlace) {
  TrackState s;
  ConversionFixture f;
  DefineEcho(f, 1, {"8", "16", "@v3"});
  NotePtr tempo = s.Text("t150"), before = s.Note("g"), after = s.Note("f");
  s.DL = 1;
  NoteList one = {tempo, s.Note("c"), s.Note("d")};
  s.DL = 2;  // not defined: its group is left alone
  NoteList two = {s.Note("e"), s.Note("e")};
  // 255 means no echo, so the last event stays outside the groups.
  s.DL = 255;
  NoteList events = {before};
  events.insert(events.end(), one.begin(), one.end());
  events.insert(events.end(), two.begin(), two.end());
  events.push_back(after);
  clsTrack& t = f.AddTrack(events);
  t.Delay(f.conv);
  // One event before, five from the first group (the tempo, then c and d in two pieces each), two
  // left alone and one after.
  ASSERT_EQ(t.colNote.size(), 1u + 5u + 2u + 1u);
  EXPECT_EQ(t.colNote[0], before);
  EXPECT_EQ(t.colNote[1], tempo);  // the event that opened the group stands once, in its place
  EXPECT_EQ(tempo->Q, 8);
  EXPECT_EQ(HeardNotes({t.colNote.begin() + 2, t.colNote.begin() + 6}),
            (std::vector<Heard>{{"c", 2880, kVol0}, {"c", 960, 3}, {"d", 2880, kVol0}, {"d", 960, 3}}));
  EXPECT_EQ(t.colNote[6], two[0]);
  EXPECT_EQ(t.colNote[7], two[1]);
  EXPECT_EQ(two[0]->Q, 8);  // untouched
  EXPECT_EQ(t.colNote[8], after);
  // A number without a definition is no error.
  EXPECT_TRUE(f.errors().empty());
}

// The groups of a track share what they worked out about note lengths: a note written without a
// length is as long as the default length in force at it, and a long length text is read as well.
TEST(EchoDispatch, GroupsOfATrackEachReadTheirOwnLengths) {
  // Makes the same groups afresh for each state, since the shared run and the single runs both
  // write to their events.
  auto groups = [](TrackState& s) {
    std::vector<NoteList> g;
    s.DL = 1;
    s.l = "4";
    g.push_back({s.Note("c"), s.Note("d")});
    s.l = "8";
    g.push_back({s.Note("c"), s.Note("d")});
    g.push_back({s.Note("c", "4^8^16^32"), s.Note("d", "4^8^16^32")});
    return g;
  };
  TrackState s;
  ConversionFixture f;
  DefineEcho(f, 1, {"8", "16", "@v3"});
  const std::vector<NoteList> made = groups(s);
  s.DL = 255;
  NoteList events;
  for (const NoteList& g : made) {
    events.insert(events.end(), g.begin(), g.end());
    events.push_back(s.Text("t150"));  // a group ends here
  }
  clsTrack& t = f.AddTrack(events);
  t.Delay(f.conv);
  std::vector<Heard> alone;
  TrackState single;
  for (const NoteList& g : groups(single)) {
    // A new conversion for each group, so nothing worked out for one can reach the next. The
    // shared track has to give the same notes.
    ConversionFixture own;
    for (const Heard& h : HeardNotes(EchoTrack(own, {"8", "16", "@v3"}, g))) alone.push_back(h);
    alone.push_back({"t150", 0, kVol0});
  }
  EXPECT_EQ(HeardNotes(t.colNote), alone);
  EXPECT_EQ(HeardNotes(t.colNote)[0].ticks, 2880);  // c4 less its sixteenth
  // An eighth is exactly two sixteenths long, which is enough to be cut.
  EXPECT_EQ(HeardNotes(t.colNote)[5].ticks, 960);   // c8 less its sixteenth
}

// A long track of short groups comes out longer than it went in, group after group in order. With
// room, notes become joined notes themselves and spare events are filled, each event once; without
// (a track kept as written, whose changes are told by the events' addresses), every collected note
// stays as it was.
TEST(EchoDispatch, ManyGroupsComeOutInOrderWithRoomAndWithout) {
  auto group = [](TrackState& s, int k) {
    s.DL = 1;
    return NoteList{s.Note("c", "4"), s.Note(k % 3 == 0 ? "r" : "d", "8")};
  };
  std::vector<Heard> alone;
  TrackState single;
  for (int k = 0; k < 200; ++k) {
    ConversionFixture own;
    for (const Heard& h : HeardNotes(EchoTrack(own, {"8", "16", "@v3"}, group(single, k)))) alone.push_back(h);
    alone.push_back({"t150", 0, kVol0});
  }
  // Of the 200 groups, 133 give four joined notes and the 67 with a rest give two, 666 in all.
  // That is more than the 400 collected and 50 spare notes, so the run with room also has to go on
  // after its room is used up.
  for (bool withRoom : {true, false}) {
    TrackState s;
    ConversionFixture f;
    DefineEcho(f, 1, {"8", "16", "@v3"});
    NoteList events;
    for (int k = 0; k < 200; ++k) {
      for (NotePtr n : group(s, k)) events.push_back(n);
      s.DL = 255;
      events.push_back(s.Text("t150"));
    }
    clsTrack& t = f.AddTrack(events);
    if (withRoom) {
      EchoRoom room;
      room.notes = true;
      for (int k = 0; k < 50; ++k) room.spare.push_back(s.Note("g", "2"));
      DelayTrack(f.conv, t, std::move(room));
    } else {
      t.Delay(f.conv);
      // Without room the collected events must still have their lengths as written.
      for (const auto& e : events) EXPECT_EQ(e->Length, e->IsNote() ? (e->Note == "c" ? "4" : "8") : "");
    }
    EXPECT_EQ(HeardNotes(t.colNote), alone) << withRoom;
    // A set drops repeated pointers, so equal sizes prove that no event stands in the track twice.
    EXPECT_EQ(std::set<NotePtr>(t.colNote.begin(), t.colNote.end()).size(), t.colNote.size()) << withRoom;
  }
}

// The same events come back in both modes, though they have been numbered from 1 on the way, as
// the index of the second shows.
TEST(EchoDispatch, GroupWithoutNotesStaysAsCollected) {
  TrackState s;
  s.DL = 1;
  for (const char* mode : {"16", "Q"}) {
    ConversionFixture f;
    DefineEcho(f, 1, {"8", mode, "@v3"});
    NoteList events = {s.Text("t150"), s.Text("[")};
    clsTrack& t = f.AddTrack(events);
    t.Delay(f.conv);
    EXPECT_EQ(t.colNote, events) << mode;
    EXPECT_EQ(events[0]->Q, 8) << mode;  // not rewritten
    EXPECT_EQ(events[1]->index, 2) << mode;
  }
}

// The event e, outside the echo, splits the notes into two groups of number 1, yet the message
// comes once. The value count matters even though the mode here is "OF".
TEST(EchoDispatch, DefinitionWithWrongValueCountIsReportedOnce) {
  TrackState s;
  ConversionFixture f;
  DefineEcho(f, 1, {"8", "OF"});
  s.DL = 1;
  NotePtr c = s.Note("c"), d = s.Note("d");
  s.DL = 255;
  NotePtr e = s.Note("e");
  s.DL = 1;
  NotePtr g = s.Note("g");
  clsTrack& t = f.AddTrack({c, d, e, g});
  t.Delay(f.conv);
  EXPECT_EQ(t.colNote, (NoteList{c, d, e, g}));
  EXPECT_EQ(f.errors(), std::vector<std::string>{"定義エラー！\r\n\r\n@DL1 が正しく定義されていません。"});
}

TEST(EchoDispatch, OffModesAndMissingDefinitionsLeaveTheGroup) {
  TrackState s;
  s.DL = 1;
  for (const char* mode : {"OF", "off", "OFF"}) {
    ConversionFixture f;
    NoteList events = {s.Note("c"), s.Note("d")};
    EXPECT_EQ(EchoTrack(f, {"8", mode, "@v3"}, events), events) << mode;
    EXPECT_EQ(events[0]->Length, "") << mode;
    EXPECT_TRUE(f.errors().empty()) << mode;
  }
  // Here only number 2 is defined while the note asks for 1.
  ConversionFixture f;
  DefineEcho(f, 2, {"8", "16", "@v3"});
  NoteList events = {s.Note("c")};
  clsTrack& t = f.AddTrack(events);
  t.Delay(f.conv);
  EXPECT_EQ(t.colNote, events);
  EXPECT_TRUE(f.errors().empty());
}

TEST(EchoDispatch, EmptyTrackIsSkipped) {
  ConversionFixture f;
  clsTrack& t = f.AddTrack({});
  t.Delay(f.conv);
  EXPECT_TRUE(t.colNote.empty());
}

// "v" counts up from -127 and "@v" is taken as it is, up to 32767. A text starting with neither
// gives 0 for "15" and "V5", but "xv5" leaves the volume alone.
TEST(EchoDispatch, SetVolReadsVolumeTexts) {
  struct Case {
    const char* text;
    int16_t v;
  } cases[] = {{"@v3", 3}, {"v5", -122}, {"15", 0}, {"V5", 0}, {"@v99999", 32767}, {"xv5", 77}};
  for (const auto& c : cases) {
    clsNote n;
    // No text in the table converts to 77, so finding it afterwards shows that the volume was not
    // touched.
    n.v = 77;
    n.SetVol(c.text);
    EXPECT_EQ(n.v, c.v) << c.text;
  }
}

// SetVol alone stops at 32767 without a word; in a definition the same text is reported.
TEST(EchoDispatch, VolumeBeyondSixteenBitsIsReported) {
  TrackState s;
  ConversionFixture f;
  EchoTrack(f, {"8", "16", "@v99999"}, {s.Note("c")});
  EXPECT_EQ(f.errors(), std::vector<std::string>{"数値が範囲外です: @v99999"});
}

TEST(EchoDispatch, GroupsWithoutAUnitStayWithMessage) {
  // In the "Q" rows the unit is an eighth of the common length. "%5" with a quarter has only 4
  // ticks in common, which leaves no whole unit, and two quarters give 480 ticks, which do not
  // divide a wait of "%5".
  struct Case {
    std::vector<std::string> def;
    const char *first, *second;
    int16_t q;
    const char* message;
  } cases[] = {
      {{"0", "16", "@v3"}, "4", "4", 8, "エコーの遅れが0以下です: @DL1"},
      {{"8", "%0", "@v3"}, "4", "4", 8, "エコーの切る長さが0以下です: @DL1"},
      {{"8", "16", "@v3"}, "%0", "4", 8, "エコーの中に長さ0以下の音があります: @DL1"},
      {{"8", "Q", "@v3"}, "%0", "4", 8, "エコーの中に長さ0以下の音があります: @DL1"},
      {{"8", "Q", "@v3"}, "%5", "4", 8, "エコーの単位が短すぎます: @DL1"},
      {{"%5", "Q", "@v3"}, "%5", "%5", 8, "エコーの単位で割り切れない長さがあります: @DL1"},
      {{"%5", "Q", "@v3"}, "4", "4", 8, "エコーの単位で割り切れない長さがあります: @DL1"},
      {{"8", "Q", "@v3"}, "4", "4", 9, "エコーのqが範囲外です: q9"},
  };
  for (const auto& c : cases) {
    TrackState s;
    s.Q = c.q;
    ConversionFixture f;
    NoteList events = {s.Note("c", c.first), s.Note("c", c.second)};
    EXPECT_EQ(EchoTrack(f, c.def, events), events) << c.message;
    EXPECT_EQ(events[0]->Length, c.first) << c.message;
    // Still 0 because a refused group is turned away before its events are numbered.
    EXPECT_EQ(events[0]->index, 0) << c.message;
    EXPECT_EQ(f.errors(), std::vector<std::string>{c.message});
  }
}

}  // namespace
}  // namespace vivivav
