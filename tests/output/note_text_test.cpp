/*
 * Checks the exact text OutStr gives for one event, alone or measured against the event before it.
 * Event builds a note from a freshly reset track and Command turns such a note into a command; the
 * tests then set single fields and compare strings. A note on its own spells out its length, while
 * one with a predecessor writes just what differs. Commands that change the running state write
 * nothing themselves, because the next note carries the change. Each test builds its own events,
 * so their order does not matter.
 */
#include <gtest/gtest.h>

#include "core/host.h"
#include "core/note.h"
#include "music/command_table.h"

namespace vivivav {
namespace {

// An event in the start state of a track.
clsNote Event(const std::string& trk, const std::string& note = "", const std::string& length = "") {
  // The letter goes in before ResetState and Init, so both run with it in place; the state dumps
  // below differ from letter to letter.
  clsTrack t;
  t.Trk = trk;
  t.ResetState();
  clsNote n;
  n.Init(t);
  n.Note = note;
  n.Length = length;
  return n;
}

clsNote Command(const std::string& trk, const std::string& str, const std::string& val1 = "") {
  clsNote n = Event(trk);
  n.str = str;
  n.Val1 = val1;
  return n;
}

// The letter is case sensitive: "E" dumps the three shortest settings, while "e" dumps the same as
// "A".
TEST(NoteText, StateDumpDependsOnTheTrackLetter) {
  struct Case {
    const char* trk;
    const char* dump;
  } cases[] = {
      {"A", "t120o4l4v0@vr255q8EPOFENOFMPOF"}, {"C", "t120o4l4q8EPOFENOFMPOF"},
      {"D", "t120o0l4q8EPOFENOFMPOF"},         {"E", "t120o0l4"},
      {"c", "t120o4l4v0@vr255q8EPOFENOFMPOF"}, {"e", "t120o4l4v0@vr255q8EPOFENOFMPOF"},
  };
  for (const auto& c : cases) {
    clsNote dump = Command(c.trk, "?");
    EXPECT_EQ(dump.OutStr(), c.dump) << c.trk;
    // The dump ignores the event before it. Here pre.v differs from the dump's own v, yet the text
    // stays the full state and not a difference.
    clsNote pre = Event(c.trk, "c");
    pre.v = 3;
    EXPECT_EQ(dump.OutStr(&pre), c.dump) << c.trk;
  }
}

TEST(NoteText, StateWriters) {
  clsNote n = Event("A");
  // One field holds two written forms: -112 comes out as "v15", but 3 comes out as "@v3". E
  // likewise gives "@0" at the start and "@@2" for 2.
  n.v = -112;
  EXPECT_EQ(n.OutVol(), "v15");
  n.v = 3;
  EXPECT_EQ(n.OutVol(), "@v3");
  EXPECT_EQ(n.OutEnv(), "@0");
  n.E = 2;
  EXPECT_EQ(n.OutEnv(), "@@2");
  EXPECT_EQ(n.OutEP(), "EPOF");
  n.EP = 0;
  n.EN = 4;
  n.MP = 1;
  EXPECT_EQ(n.OutEP() + n.OutEN() + n.OutMP(), "EP0EN4MP1");
  EXPECT_EQ(n.OutQ() + n.OutVolR(), "q8@vr255");
  // The new octave comes first and the one before it second: going from 4 to 2 takes two "<".
  EXPECT_EQ(clsNote::OutOct(2, 4), "<<");
  EXPECT_EQ(clsNote::OutOct(5, 3), ">>");
  EXPECT_EQ(clsNote::OutOct(4, 4), "");
}

TEST(NoteText, NotesStandAloneFillInTheDefaultLength) {
  struct Case {
    const char* note;
    const char* length;
    const char* l;
    const char* text;
  } cases[] = {
      {"d", "", "8", "d8"},      {"d", ".", "4", "d4."},      {"d", "^16", "8", "d8^16"},
      {"c+", "2", "4", "c+2"},   {"l", "8", "4", "l8"},       {"n40", "", "4", "n40,4"},
      {"@n5", "", "8", "@n5,8"}, {"n40,", "8", "4", "n40,8"}, {"r", "", "16", "r16"},
  };
  // The default l fills in when Length has no leading number, so "^16" with l 8 becomes "8^16" and
  // "." with l 4 becomes "4.". Numbered notes get a comma before the length, unless the note
  // already ends in one.
  for (const auto& c : cases) {
    clsNote n = Event("A", c.note, c.length);
    n.l = c.l;
    EXPECT_EQ(n.OutStr(), c.text) << c.note << c.length;
  }
}

TEST(NoteText, RelativeNotesWriteOnlyWhatChanged) {
  clsNote pre = Event("A", "c");
  clsNote d = Event("A", "d");
  EXPECT_EQ(d.OutStr(&pre), "d");
  // An empty Length stays empty here, unlike in a note on its own, and the octave step stands
  // directly before the note.
  d.Oct = 2;
  EXPECT_EQ(d.OutStr(&pre), "<<d");
  pre.Oct = 3;
  d.Oct = 5;
  d.Length = "8";
  EXPECT_EQ(d.OutStr(&pre), ">>d8");
  clsNote r = Event("A", "r");
  r.v = -112;
  r.E = 2;
  r.Q = 6;
  r.EP = 1;
  // Fixes the order of the parts: v, E, Q, EP, then the octave step, then the note. The ">" arises
  // because pre.Oct was set to 3 above and r still has 4.
  EXPECT_EQ(r.OutStr(&pre), "v15@@2q6EP1>r");
  clsNote l = Event("A", "l", "8");
  // An "l" event restates nothing: v and Oct both differ from pre here, and neither is written.
  l.v = 5;
  EXPECT_EQ(l.OutStr(&pre), "l8");
}

// Each setting is restated on its own: the test that any differs looks at all of them at once.
TEST(NoteText, EachSettingChangedAloneIsRestated) {
  const clsNote pre = Event("A", "c");
  struct Case {
    int16_t clsNote::*field;
    int16_t value;
    const char* text;
  } cases[] = {{&clsNote::v, 5, "@v5d"}, {&clsNote::VR, 3, "@vr3d"}, {&clsNote::E, -3, "@1d"},
               {&clsNote::Q, 6, "q6d"},  {&clsNote::EP, 1, "EP1d"},  {&clsNote::EN, 2, "EN2d"},
               {&clsNote::MP, 3, "MP3d"}, {&clsNote::d, 7, "d"},     {&clsNote::Oct, 5, ">d"}};
  // Changing d alone writes nothing, which shows that not every field of the state counts as a
  // setting.
  for (const auto& c : cases) {
    clsNote n = Event("A", "d");
    n.*c.field = c.value;
    EXPECT_EQ(n.OutStr(&pre), c.text);
  }
}

TEST(NoteText, NumberedNoteNeverFusesWithItsLength) {
  clsNote pre = Event("A", "c");
  struct Case {
    const char* note;
    const char* length;
    const char* text;
  } cases[] = {{"n40,", "8", "n40,8"},
               {"n40", "", "n40"},
               {"n40", "8", "n40,8"},
               {"n40", "^4", "n40^4"},
               {"@n5", "16", "@n5,16"}};
  // A bare "8" after "n40" would read as n408, hence the comma. "^4" cannot be misread that way
  // and follows directly.
  for (const auto& c : cases) EXPECT_EQ(Event("A", c.note, c.length).OutStr(&pre), c.text) << c.note << c.length;
}

// "C" and "E" leave out the v part. "D" writes it here, although its state dump has none.
TEST(NoteText, TrackLettersChooseTheSettingsWritten) {
  struct Case {
    const char* trk;
    const char* text;
  } cases[] = {{"A", "v15@@2q6c"}, {"C", "@@2q6c"}, {"D", "v15@@2q6c"}, {"E", "@@2q6c"}, {"e", "v15@@2q6c"}};
  for (const auto& c : cases) {
    clsNote pre = Event(c.trk, "c");
    clsNote n = Event(c.trk, "c");
    n.v = -112;
    n.E = 2;
    n.Q = 6;
    EXPECT_EQ(n.OutStr(&pre), c.text) << c.trk;
  }
}

TEST(NoteText, CommandsAndPlainText) {
  struct Case {
    const char* trk;
    const char* str;
    const char* val1;
    const char* length;
    const char* text;
  } cases[] = {
      {"A", "@v", "3", "", ""},        {"A", "@vr", "10", "", ""},    {"A", "EPOF", "", "", ""},
      {"A", "<", "", "", ""},          {"A", "t", "150", "", "t150"}, {"A", "D", "3", "", "D3"},
      {"A", "K", "", "", "K"},         {"D", "K", "", "", ""},        {"E", "K", "", "", ""},
      {"e", "K", "", "", "K"},         {"D", "K2", "", "", "K2"},     {"A", "@t1,150", "", "", "@t1,150"},
      {"A", "@q", "2", "", "@q2"},     {"A", ")", "", "4", ")4"},     {"A", "}", "", "8", "}8"},
      {"A", "EH3,4", "", "", "EH3,4"}, {"A", "*", "", "", "*"},       {"A", "POR", "", "16", ""},
  };
  // Both calls must agree, since command and predecessor share the start state and no default
  // length is filled in. Text is str, then Val1, then Length, as in "t150" and ")4". On "D" and
  // "E" a bare "K" is dropped, but "K2" on "D" is kept as plain text.
  for (const auto& c : cases) {
    clsNote n = Command(c.trk, c.str, c.val1);
    n.Length = c.length;
    EXPECT_EQ(n.OutStr(), c.text) << c.trk << " " << c.str;
    clsNote pre = Event(c.trk, "c");
    EXPECT_EQ(n.OutStr(&pre), c.text) << c.trk << " " << c.str;
  }
}

TEST(NoteText, NoStateWordHoldsOneListedBeforeIt) {
  // The first state word a text holds decides what it writes, so a state word alone writes
  // nothing only while no earlier word is part of it.
  for (size_t i = 0; i < StateCommands.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      EXPECT_EQ(StateCommands[i].find(StateCommands[j]), std::string_view::npos)
          << StateCommands[i] << " holds " << StateCommands[j];
  // The value "1" must vanish along with the word.
  for (const auto word : StateCommands) EXPECT_EQ(Command("A", std::string(word), "1").OutStr(), "") << word;
}

// Here a state word sits inside other text, so OutStr throws instead of dropping the event or
// passing it through.
TEST(NoteText, TextNoCommandMadeThatHoldsAStateWordStops) {
  // Only an event put together outside the parser can hold such a text.
  EXPECT_THROW((void)Command("A", "Zv3").OutStr(), ConversionStop);
}

}  // namespace
}  // namespace vivivav
