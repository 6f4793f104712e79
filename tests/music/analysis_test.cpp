/*
 * Checks how one track's text is cut into events, which state each event carries and which
 * messages come up. Most tests parse through a TrackFixture and compare the Describe text of the
 * events. AnalyseText is also compared with ReferenceCut, a slow recursive version in this file
 * that follows the command table literally; both must give the same events, states and messages
 * for random texts. The last tests cover the joining of lines and a text of 200000 characters.
 */
#include "music/analysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "music/command_table.h"
#include "music/track_fixture.h"

namespace vivivav {
namespace {

using test::Describe;
using test::TrackFixture;
using Messages = std::vector<std::string>;

// In the events text, "N:" is followed by the note, a colon and its length, where the colon stays
// even without a length. "S:" is followed by other text, with a colon before its value and a slash
// before its length, as in "S:]:2" and "S:}/4".
struct ParseCase {
  const char* track;
  const char* text;
  const char* events;
};

TEST(Analysis, CutsTrackTextsIntoEvents) {
  // The cut follows the order of the command table and not the order of the text, which is why
  // "TRL8" gives TR, L and 8. Commands that just change the state, such as o5 or v10, leave no
  // event. A "?" drops the events before it, so "c?d?e" ends as "?" and "e". K is kept on track A
  // but not on D. A tuplet of three in "{cde}4" turns the length into 4 * 3 = 12.
  const ParseCase cases[] = {
      {"A", "t150 o5 l8 c d+4. r e^16", "S:t:150 N:l:8 N:c: N:d+:4. N:r: N:e:^16"},
      {"A", "c4*e4", "N:c:4 S:* N:e:4"},
      {"A", "@c", "N:c:"},
      {"A", "{cde}4", "N:c:12 N:d:12 N:e:12"},
      {"A", "{cd}4.", "N:c:8. N:d:8."},
      {"A", "c ? d e", "S:? N:d: N:e:"},
      {"A", "c?d?e", "S:? N:e:"},
      {"A", "EH3,4", "S:EH3,4"},
      {"A", "EH3", "S:EH3"},
      {"A", "n40,8", "N:n40,:8"},
      {"A", "n40", "N:n40:"},
      {"A", "@n5,8", "N:@n5,:8"},
      {"D", "cKd", "N:c: N:d:"},
      {"A", "cKd", "N:c: S:K N:d:"},
      {"D", "cK2d", "N:c: S:K2 N:d:"},
      {"A", "y$1f,20", "S:y$1 N:f: S:,20"},
      {"A", "c}4", "N:c: S:}/4"},
      {"A", "c (d)4 e }8 f", "N:c: S:( N:d: S:)/4 N:e: S:}/8 N:f:"},
      {"A", "DLOF3", "S:3"},
      {"A", "@vr10 c", "N:c:"},
      {"A", "TRL8", "S:TR S:L S:8"},
      {"A", "@t1,150 @q2 c", "S:@t1,150 S:@q:2 N:c:"},
      {"A", "SDOF", "S:S S:D S:OF"},
      {"A", "SA3o3c", "S:SA3 N:c:"},
      {"A", "c8.^4 c8-4", "N:c:8.^4 N:c:8 S:-4"},
      {"A", "[c d]2 |: e :|", "S:[ N:c: N:d: S:]:2 S:|: N:e: S::|"},
      {"A", "o5 v10 < > EP3 EPOF MP1 EN2 DL1 @@3 POR16", ""},
      {"A", "", ""},
      {"A", " \t\r\n", ""},
  };
  for (const auto& c : cases) {
    // A new fixture per case keeps state and messages of one case out of the next.
    TrackFixture f;
    EXPECT_EQ(Describe(f.Parse(c.track, c.text).colNote), c.events) << c.track << " " << c.text;
    EXPECT_EQ(f.Messages(), Messages{}) << c.text;
  }
}

// Even the first event, t150 itself, carries the new tempo, because the state changes before the
// event is filled in. o5 has no event, but its octave is in force from e[1] on.
TEST(Analysis, EveryEventCarriesTheStateInForce) {
  TrackFixture f;
  const NoteList& e = f.Parse("A", "t150 o5 l8 c d+4. r e^16").colNote;
  for (const auto& n : e) EXPECT_EQ(n->Tempo, "t150");
  EXPECT_EQ(e[2]->Oct, 5);
  EXPECT_EQ(e[2]->l, "8");
  EXPECT_EQ(e[1]->Oct, 5);
}

// The command that splits a text may stand behind notes. Those notes must be cut first, with the
// old state, or "c o5 d" would give octave 5 twice.
TEST(Analysis, TheHeadIsCutBeforeTheCommandChangesTheState) {
  struct Case {
    const char* text;
    // The v values are kept less 127: v10 is 10 - 127 = -117, v+3 makes it -114, and a bare v-
    // takes one more off, -115.
    std::vector<int> values;
    int (*field)(const clsNote&);
  } cases[] = {
      {"c o5 d", {4, 5}, [](const clsNote& n) { return int{n.Oct}; }},
      {"v10 c v+3 d v- e", {-117, -114, -115}, [](const clsNote& n) { return int{n.v}; }},
      {"@v2 v+ c", {2}, [](const clsNote& n) { return int{n.v}; }},
      {"@2 c @@5 d", {-2, 5}, [](const clsNote& n) { return int{n.E}; }},
      {"c > d < < e", {4, 5, 3}, [](const clsNote& n) { return int{n.Oct}; }},
      {"q6 c EP3 d EPOF e", {255, 3, 255}, [](const clsNote& n) { return int{n.EP}; }},
      {"D-3 c", {-3}, [](const clsNote& n) { return int{n.d}; }},
  };
  for (const auto& c : cases) {
    TrackFixture f;
    std::vector<int> got;
    for (const auto& n : f.Parse("A", c.text).colNote)
      if (n->IsNote()) got.push_back(c.field(*n));
    EXPECT_EQ(got, c.values) << c.text;
  }
}

// The @t event is filled in before the tempo changes, so it still carries the starting t120, and
// the note after it is the first to carry the new one. A plain t is the other way round.
TEST(Analysis, AtTChangesTheTempoOfTheEventsAfterIt) {
  TrackFixture f;
  const NoteList& e = f.Parse("A", "@t1,150 c t90 d").colNote;
  EXPECT_EQ(e[0]->Tempo, "t120");
  EXPECT_EQ(e[1]->Tempo, "@t1,150");
  EXPECT_EQ(e[3]->Tempo, "t90");
}

// The letters are compared with their case: D and E start at octave 0, but d starts at 4.
TEST(Analysis, StartStateDependsOnTheTrackLetter) {
  for (const char* letter : {"D", "E"}) {
    TrackFixture f;
    EXPECT_EQ(f.Parse(letter, "c").colNote[0]->Oct, 0) << letter;
  }
  TrackFixture f;
  EXPECT_EQ(f.Parse("d", "c").colNote[0]->Oct, 4);
}

// Arguments that cannot be converted: a message naming the text, the state as it was.
TEST(Analysis, UnusableNumbersAreReportedAndLeaveTheStateAlone) {
  // Some arguments fit 16 bits and fail only in the calculation: @2 is kept as 2 - 4 = -2, so
  // @-32765 would be -32769, just below -32768. In the same way ">" cannot step past octave 32767.
  // v200 is accepted, as 200 - 127 = 73.
  struct Case {
    const char* text;
    const char* message;  // "" for none
    int (*field)(const clsNote&);
    int value;
  } cases[] = {
      {"o c", "数値ではありません: o", [](const clsNote& n) { return int{n.Oct}; }, 4},
      {"o+ c", "数値ではありません: o+", [](const clsNote& n) { return int{n.Oct}; }, 4},
      {"o99999 c", "数値が範囲外です: o99999", [](const clsNote& n) { return int{n.Oct}; }, 4},
      {"o-3 c", "", [](const clsNote& n) { return int{n.Oct}; }, -3},
      {"q$1f r", "数値ではありません: q$1f", [](const clsNote& n) { return int{n.Q}; }, 8},
      {"q c", "数値ではありません: q", [](const clsNote& n) { return int{n.Q}; }, 8},
      {"v c", "数値ではありません: v", [](const clsNote& n) { return int{n.v}; }, -127},
      {"v99999 c", "数値が範囲外です: v99999", [](const clsNote& n) { return int{n.v}; }, -127},
      {"@vx10 r", "数値ではありません: @vx10", [](const clsNote& n) { return int{n.v}; }, -127},
      {"v+99999 c", "数値が範囲外です: v+99999", [](const clsNote& n) { return int{n.v}; }, -127},
      {"@-32765 c", "数値が範囲外です: @-32765", [](const clsNote& n) { return int{n.E}; }, -4},
      {"@@ c", "数値ではありません: @@", [](const clsNote& n) { return int{n.E}; }, -4},
      {"EP c", "数値ではありません: EP", [](const clsNote& n) { return int{n.EP}; }, 255},
      {"D c", "", [](const clsNote& n) { return int{n.d}; }, 255},
      {"D$1 r", "数値ではありません: D$1", [](const clsNote& n) { return int{n.d}; }, 255},
      {"o32767 > c", "数値が範囲外です: >", [](const clsNote& n) { return int{n.Oct}; }, 32767},
      {"v200 c", "", [](const clsNote& n) { return int{n.v}; }, 73},
  };
  for (const auto& c : cases) {
    TrackFixture f;
    const NoteList& e = f.Parse("A", c.text).colNote;
    ASSERT_FALSE(e.empty()) << c.text;
    // The last event is the note or rest behind the command, so its field shows the state that was
    // left after the failed change.
    EXPECT_EQ(c.field(*e.back()), c.value) << c.text;
    EXPECT_EQ(f.Messages(), *c.message ? Messages{c.message} : Messages{}) << c.text;
  }
}

// Without a usable number, D stays in the output as text; an argument such as $1 is kept with it
// as its value.
TEST(Analysis, DWithoutNumberWritesItsTextBack) {
  TrackFixture f;
  EXPECT_EQ(Describe(f.Parse("A", "D r").colNote), "S:D N:r:");
  EXPECT_EQ(Describe(f.Parse("B", "D$1 r").colNote), "S:D:$1 N:r:");
}

// A plain length is multiplied by the number of members, so {cd}4^8 gives 8^16 to each; a % length
// is divided, so %48 over three gives %16. As 40 does not divide by three, {cde}%40 keeps its
// braces and is reported. Without a length the running l counts: l8 over three gives 24. Commands
// such as t150 are not members, and an empty tuplet vanishes. In "{c {de}4" the inner pair is
// still resolved and the outer brace is reported as open.
TEST(Tuplets, ShareTheLengthAfterTheClose) {
  struct Case {
    const char* text;
    const char* events;
    const char* message;
  } cases[] = {
      {"{cd}%48", "N:c:%24 N:d:%24", ""},
      {"{c d e}%48.", "N:c:%16. N:d:%16. N:e:%16.", ""},
      {"{cde}%40 f", "S:{ N:c: N:d: N:e: S:}/%40 N:f:", "連符の長さを割り切れません: %40"},
      {"{cd}%", "S:{ N:c: N:d: S:}/%", "連符の長さを割り切れません: %"},
      {"{cd}4^8", "N:c:8^16 N:d:8^16", ""},
      {"l8 {cde}", "N:l:8 N:c:24 N:d:24 N:e:24", ""},
      {"{c t150 d}4", "N:c:8 S:t:150 N:d:8", ""},
      {"{}4 c", "N:c:", ""},
      {"{cd}4 {efg}4", "N:c:8 N:d:8 N:e:12 N:f:12 N:g:12", ""},
      {"{cd}4 {ef}4 {ga}8 {cd}4", "N:c:8 N:d:8 N:e:8 N:f:8 N:g:16 N:a:16 N:c:8 N:d:8", ""},  // shares met again
      {"{{cd}e}4 f", "S:{ S:{ N:c: N:d: S:} N:e: S:}/4 N:f:", "連符の入れ子には対応していません: {{cd}e}4"},
      {"{cd", "S:{ N:c: N:d:", "連符が閉じていません: {cd"},
      {"{c {de}4", "S:{ N:c: N:d:8 N:e:8", "連符が閉じていません: {c{de}4"},
      {"{c}d}4", "N:c:4 N:d: S:}/4", ""},
  };
  for (const auto& c : cases) {
    TrackFixture f;
    EXPECT_EQ(Describe(f.Parse("A", c.text).colNote), c.events) << c.text;
    EXPECT_EQ(f.Messages(), *c.message ? Messages{c.message} : Messages{}) << c.text;
  }
}

// "{cd}0.2" is reported twice, once per member. In "{c%0c}4" the share 4 * 2 = 8 stands in for the
// note's own %0, so nothing is reported.
TEST(Analysis, LengthsWorthNothingAreReported) {
  // A tuplet's members are judged by their share: "0.2" shared by two is "0.4" each.
  const std::pair<const char*, size_t> cases[] = {
      {"c%0", 1}, {"l%400 c", 1}, {"c0.4", 1}, {"{cd}0.2", 2}, {"{c%0c}4", 0},
  };
  for (const auto& [text, count] : cases) {
    TrackFixture f;
    f.Parse("A", text);
    ASSERT_EQ(f.Messages().size(), count) << text;
    // rfind with position 0 matches at the start alone, so this checks the beginning of the
    // message.
    for (const auto& message : f.Messages()) EXPECT_EQ(message.rfind("音長を計算できません: ", 0), 0u) << text;
  }
}

// In octave 4, c is 12 * 4 - 21 = 27 and a is nine higher, 36; a in octave 1 comes to 0. Sharps
// and flats move by one, so c+ and d- meet at 28, and e+ at 32 lies above f- at 31. n40 adds its
// number to the octave's 24 and gives 64, while @n5 stays at 24.
TEST(Analysis, ParsedNotesNumberTheirSemitones) {
  TrackFixture f;
  std::vector<int> got;
  // "@n" does not begin with "n", so only its octave counts.
  for (const auto& e : f.Parse("A", "c c+ d- o3 b r o1 a o4 n40 a @n5 e+ f-").colNote) got.push_back(e->NoteNum());
  EXPECT_EQ(got, (std::vector<int>{27, 28, 28, 26, 48, 0, 64, 36, 24, 32, 31}));
}

// The last parameter picks the characters: 1 is for lengths and takes dots, "^" and "%" but stops
// at a minus; 0 is for numbers and takes a minus, and hex digits after "$", so "o1f" gives just
// "1". Reading starts behind the first place where the command is found, and a command that is not
// there gives an empty text.
TEST(ReadArgument, TakesTheCharactersOfItsKind) {
  EXPECT_EQ(ReadArgument("@v$1f", "@v", 0), "$1f");
  EXPECT_EQ(ReadArgument("v+-2", "v+", 0), "-2");
  EXPECT_EQ(ReadArgument("c8.^4", "c", 1), "8.^4");
  EXPECT_EQ(ReadArgument("c8.^4", "c", 0), "8");
  EXPECT_EQ(ReadArgument("c8-4", "c", 1), "8");
  EXPECT_EQ(ReadArgument("c%24d", "c", 1), "%24");
  EXPECT_EQ(ReadArgument("o1f", "o", 0), "1");
  EXPECT_EQ(ReadArgument("dc12", "c", 0), "12");
  EXPECT_EQ(ReadArgument("c", "x", 0), "");
}

// The first value may have a minus or be hexadecimal; the second may have a dot but no minus, so
// "n-4,-8" stops after the comma. A second comma ends the reading. The whole text includes the
// command, and its size tells the cutter how far to skip.
TEST(ReadTwoArguments, ReadsBothValuesAndTheWholeText) {
  struct Case {
    const char* text;
    const char* command;
    const char* first;
    const char* second;
    const char* whole;
  } cases[] = {
      {"EH3,4", "EH", "3", "4", "EH3,4"},        {"n40,8.c", "n", "40", "8.", "n40,8."},
      {"y$1f,20", "y", "$1f", "20", "y$1f,20"},  {"yX1F,2", "y", "X1F", "2", "yX1F,2"},
      {"s1,2,3", "s", "1", "2", "s1,2"},         {"n-4,-8", "n", "-4", "", "n-4,"},
      {"@t1,150o", "@t", "1", "150", "@t1,150"}, {"sf", "s", "", "", "s"},
  };
  for (const auto& c : cases) {
    TwoArguments r = ReadTwoArguments(c.text, c.command);
    EXPECT_EQ(r.first, c.first) << c.text;
    EXPECT_EQ(r.second, c.second) << c.text;
    EXPECT_EQ(r.whole, c.whole) << c.text;
  }
}

// The cutting exactly as recursively defined, straight from the table, for comparison.
NoteList ReferenceCut(Conversion& conv, clsTrack& track, const std::string& t) {
  // Splits the text at a command, cuts what stands before it, adds the command's own event and
  // then cuts the rest. That order matters because the three steps share the track's state. An
  // empty text ends the recursion.
  NoteList out;
  if (t.empty()) return out;
  // The first row found anywhere in the text wins, even if a later row matches further left. With
  // "d4c8" the row "c" comes before "d", so the split is at 2, "d4" is cut first, and the rest
  // starts at 2 + 1 + 1 = 4.
  for (const auto& row : CommandTable) {
    const std::string c(row.sString);
    size_t p = t.find(c);
    if (p == std::string::npos) continue;
    auto head = [&] {
      for (const auto& e : ReferenceCut(conv, track, t.substr(0, p))) KeepEvent(track.noteStore, out, *e);
    };
    auto tail = [&](size_t from) {
      for (const auto& e : ReferenceCut(conv, track, t.substr(from))) KeepEvent(track.noteStore, out, *e);
    };
    clsNote e;
    if (row.sType == "2") {
      TwoArguments a = ReadTwoArguments(t, c);
      head();
      e.Init(track);
      if (c == "n" || c == "@n") {
        // "n40,8" is kept as note "n40," with length "8"; without a second value the comma is left
        // out of the note.
        e.Note = c + a.first + (a.second.empty() ? "" : ",");
        e.Length = a.second;
      } else {
        // The tempo is set after Init, so this event still carries the old one.
        if (c == "@t") track.Tempo = a.whole;
        e.str = a.whole;
      }
      KeepEvent(track.noteStore, out, e);
      tail(p + a.whole.size());
      return out;
    }
    std::string a = row.sType == "0" ? "" : ReadArgument(t, c, row.sType == "1_2" ? 1 : 0);
    head();
    // An "@" without a number neither changes the state nor leaves an event; the cutting goes on
    // behind it.
    if (!(c == "@" && a.empty())) {
      // Comes before Init, so the event carries the state that its own command has set.
      ChangeTrackState(conv, track, c, a);
      e.Init(track);
      // Rows of this type take a length. They are notes except for these four, which are written
      // as text and keep the length beside it.
      if (row.sType == "1_2" && c != "}" && c != ")" && c != "POR" && c != "TRL")
        e.Note = c;
      else
        e.str = c;
      (row.sType == "1" ? e.Val1 : e.Length) = a;
      KeepEvent(track.noteStore, out, e);
    }
    tail(p + c.size() + a.size());
    return out;
  }
  // No command was found, so the whole text becomes one event, as with "12".
  clsNote e;
  e.Init(track);
  e.str = t;
  KeepEvent(track.noteStore, out, e);
  return out;
}

// Appends the state to each event in the order tempo, octave, l, v, E, Q, EP, d, POR. A track
// starts as [t120,4,4,-127,-4,8,255,255,8].
std::string DescribeWithState(const NoteList& events) {
  std::string s;
  for (const auto& e : events)
    s += Describe(*e) + "[" + e->Tempo + "," + Dec(e->Oct) + "," + e->l + "," + Dec(e->v) + "," + Dec(e->E) + "," +
         Dec(e->Q) + "," + Dec(e->EP) + "," + Dec(e->d) + "," + e->POR + "] ";
  return s;
}

TEST(AnalyseText, MatchesTheRecursiveDefinitionOnRandomTexts) {
  const char* pieces[] = {"c", "d+", "e-4", "8", ".", "^", "%", "o5", "<", ">", "v1", "v+", "v-2", "@v3", "@", "@@2",
                          "@t1,", "t9", "q3", "D", "DL", "OF", "EP1", "EPOF", "[", "]3", "|", "{", "}", "n4", ",", "y",
                          "$f", "x", "EH", "K", "L", "TR", "l16", "POR", "*", "&", "s", "@n", "MP", "!", "?", "\\",
                          // commands inside others' text or arguments, which reading in order would miss
                          ":|", "/*", "@vr", "@q", "x$c"};
  // A fixed seed repeats the same texts from run to run, though another standard library may pick
  // other pieces.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1), count(1, 30);
  for (int round = 0; round < 2000; ++round) {
    // The pieces are joined without blanks, so neighbours can form new commands: "D" followed by
    // "L" reads as "DL".
    std::string text;
    for (size_t k = count(rng); k > 0; --k) text += pieces[pick(rng)];
    const char* letter = round % 2 == 0 ? "A" : "D";  // D writes no "K": events are kept per track
    // Each cutter has its own conversion and track, as cutting changes the state and adds
    // messages. The tracks are reset by hand because Parse is not used here.
    TrackFixture fast, slow;
    clsTrack& a = fast.conv.Tracks.Add(letter);
    clsTrack& b = slow.conv.Tracks.Add(letter);
    a.ResetState();
    b.ResetState();
    ASSERT_EQ(DescribeWithState(AnalyseText(fast.conv, a, text)), DescribeWithState(ReferenceCut(slow.conv, b, text)))
        << letter << " " << text;
    ASSERT_EQ(fast.Messages(), slow.Messages()) << text;
  }
}

// Texts too long to sit in an event's word (a tempo, a length) go into the events as they are;
// a text that must be cut by the table's order after all gives the messages of the state
// changes read before that was found once, and leaves the state as that cutting does.
TEST(AnalyseText, LongTextsAndStartingOverKeepTheStateAndTheMessages) {
  // In the second case o99999 is refused and the octave stays 4 for c, then ">" raises it to 5 for
  // the events after it. Running the state changes twice would give 6 there.
  struct Case {
    const char* text;
    const char* events;
    Messages messages;
  } cases[] = {
      {"@t120,150c4^8^16^32d",
       "S:@t120,150[t120,4,4,-127,-4,8,255,255,8] N:c:4^8^16^32[@t120,150,4,4,-127,-4,8,255,255,8] "
       "N:d:[@t120,150,4,4,-127,-4,8,255,255,8] ",
       {}},
      // ":|" holds "|:", an earlier row: the whole text is cut again by the table's order.
      {"o99999c>:|:2d",
       "N:c:[t120,4,4,-127,-4,8,255,255,8] S::[t120,5,4,-127,-4,8,255,255,8] S:|:[t120,5,4,-127,-4,8,255,255,8] "
       "S:2[t120,5,4,-127,-4,8,255,255,8] N:d:[t120,5,4,-127,-4,8,255,255,8] ",
       {"数値が範囲外です: o99999"}},
  };
  for (const auto& c : cases) {
    TrackFixture f;
    clsTrack& t = f.conv.Tracks.Add("A");
    t.ResetState();
    EXPECT_EQ(DescribeWithState(AnalyseText(f.conv, t, c.text)), c.events) << c.text;
    EXPECT_EQ(f.Messages(), c.messages) << c.text;
    for (const Message& m : f.conv.errors.Items()) EXPECT_EQ(m.places.size(), 1u) << c.text;  // said once
  }
}

// The order shows in the results: "c \r \nd" becomes "cd", since removing the blanks brings the
// line end together, but "c\r\t\nd" keeps its line end because the tab goes last. A pair split
// over two lines is removed as well.
TEST(Analysis, DropsBlanksAndLineEndsAsIfOneKindAfterTheOther) {
  // Blanks go first, then each "\r\n" standing together, then tabs, across the joined lines.
  std::vector<TextList> cases = {
      {"c \r \nd"}, {"c\r\t\nd"},         {"\r\r\n\n"}, {"c\r", " \nd"},    {"\t\r\n\t"},
      {"\n\r"},     {"\r", "\n", "\r\n"}, {"ab", "cd"}, {"a\x01 b\tc\x1f"}, {"c4 ", "\r", "", " \nd"},
  };
  // Long lines, which are copied by the word, with the special characters anywhere in them.
  std::mt19937 rng(7);
  const std::string alphabet = "cdefgab48. \t\r\n\x01\x7f\xc3\xa9";
  // Each round makes one to three lines of up to 39 characters, empty ones included.
  for (int round = 0; round < 300; ++round) {
    TextList lines(1 + rng() % 3);
    for (auto& line : lines)
      for (size_t k = rng() % 40; k > 0; --k) line += alphabet[rng() % alphabet.size()];
    cases.push_back(lines);
  }
  for (const auto& lines : cases) {
    std::string joined;
    for (const auto& line : lines) joined += line;
    const std::string expected = ReplaceAll(ReplaceAll(ReplaceAll(joined, " ", ""), "\r\n", ""), "\t", "");
    TrackFixture f;
    clsTrack& t = f.conv.Tracks.Add("A");
    // The lines are put straight into the track, and preStr is then compared with the three
    // replacements done one after the other.
    t.colOut = lines;
    t.Analysis(f.conv);
    EXPECT_EQ(t.preStr, expected) << testing::PrintToString(joined);
  }
}

TEST(AnalyseText, ParsesALongTrackWithoutDeepRecursion) {
  // Every split of this text keeps the rest of the track as its tail, and the nested heads of
  // "gfedcba" reach deep into the table: a recursive cutter would recurse once per command.
  const std::string phrase = "o4l8v10[cdefgab>c<]2 {gfe}4 q6 @v1 d+4.^16 EP1 r8 n40,8 y1,2 K ";
  std::string text;
  while (text.size() < 200000) text += phrase;
  TrackFixture f;
  auto begin = std::chrono::steady_clock::now();
  const NoteList& events = f.Parse("A", text).colNote;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  // The text is made of whole phrases, so the division gives their exact number.
  const size_t repeats = (text.size() + phrase.size() - 1) / phrase.size();
  TrackFixture one;
  // Each repeat must give as many events as the phrase alone, so nothing is lost or added where
  // two phrases meet.
  EXPECT_EQ(events.size(), repeats * one.Parse("A", phrase).colNote.size());
  EXPECT_EQ(Describe(*events[0]), "N:l:8");
  // In each phrase the ">" is undone by the "<", which brings the octave back to 4.
  EXPECT_EQ(events.back()->Oct, 4);
  // The time is recorded but not checked, so a slow machine does not fail the test.
  RecordProperty("milliseconds", static_cast<int>(ms));
}

}  // namespace
}  // namespace vivivav
