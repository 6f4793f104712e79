/*
 * Checks how Merge joins two equal notes around a "&" into the left one, which keeps its own
 * fields and takes on the right one's length. Each test hands a track its events, runs Merge and
 * looks at the same note objects afterwards, since the track shares them. Ties that cannot be
 * joined have to stay in the track without any message, unlike refused glides.
 */
#include <gtest/gtest.h>

#include "effects_fixture.h"

namespace vivivav {
namespace {

using test::ConversionFixture;
using test::TrackState;

TEST(TieMerge, JoinsEqualNotesIntoOne) {
  TrackState s;
  for (const char* word : {"c", "r"}) {
    ConversionFixture f;
    // The two EP values differ on purpose: a different envelope does not prevent the merge,
    // whereas a different volume does.
    NotePtr a = s.Note(word, "4");
    a->EP = 3;
    NotePtr b = s.Note(word, "8");
    b->EP = 7;
    clsTrack& t = f.AddTrack({a, s.Text("&"), b, s.Note("d")});
    t.Merge(f.conv);
    ASSERT_EQ(t.colNote.size(), 2u) << word;
    EXPECT_EQ(t.colNote[0], a);
    EXPECT_EQ(a->Length, "4^8");
    EXPECT_EQ(a->EP, 3);  // the left note's fields stay
  }
}

// The last pair is joined first. The empty start of "^16" is written out as the default 4, giving
// 8^4^16, because behind another length it would no longer read as the default.
TEST(TieMerge, ChainJoinsFromItsEnd) {
  TrackState s;
  ConversionFixture f;
  NotePtr a = s.Note("c", "4");
  clsTrack& t = f.AddTrack({a, s.Text("&"), s.Note("c", "8"), s.Text("&"), s.Note("c", "^16")});
  t.Merge(f.conv);
  ASSERT_EQ(t.colNote.size(), 1u);
  EXPECT_EQ(a->Length, "4^8^4^16");
}

// In front, the empty start still means the default length, so it is kept and only OutLen spells
// it out.
TEST(TieMerge, EmptyLengthOfTheLeftNoteStaysEmptyInFront) {
  TrackState s;
  ConversionFixture f;
  NotePtr a = s.Note("c");
  f.AddTrack({a, s.Text("&"), s.Note("c", "8")}).Merge(f.conv);
  EXPECT_EQ(a->Length, "^8");
  EXPECT_EQ(a->OutLen(), "4^8");
}

TEST(TieMerge, TiesThatMustNotMergeStay) {
  struct Case {
    const char* what;
    NoteList (*events)(const TrackState&);
  } cases[] = {
      {"note",
       [](const TrackState& s) {
         return NoteList{s.Note("c"), s.Text("&"), s.Note("c+")};
       }},
      {"octave",
       [](const TrackState& s) {
         NotePtr b = s.Note("c");
         b->Oct = 5;
         return NoteList{s.Note("c"), s.Text("&"), b};
       }},
      {"volume",
       [](const TrackState& s) {
         NotePtr b = s.Note("c");
         b->v = 3;
         return NoteList{s.Note("c"), s.Text("&"), b};
       }},
      {"command after",
       [](const TrackState& s) {
         return NoteList{s.Note("c"), s.Text("&"), s.Text("t150")};
       }},
      {"command before",
       [](const TrackState& s) {
         return NoteList{s.Text("t150"), s.Text("&"), s.Note("c")};
       }},
      {"first",
       [](const TrackState& s) {
         return NoteList{s.Text("&"), s.Note("c")};
       }},
      {"last",
       [](const TrackState& s) {
         return NoteList{s.Note("c"), s.Text("&")};
       }},
  };
  for (const auto& c : cases) {
    TrackState s;
    ConversionFixture f;
    NoteList events = c.events(s);
    clsTrack& t = f.AddTrack(events);
    t.Merge(f.conv);
    // This compares pointers, so the length of the left event is checked separately below.
    EXPECT_EQ(t.colNote, events) << c.what;
    EXPECT_EQ(events[0]->Length, "") << c.what;
    EXPECT_TRUE(f.errors().empty()) << c.what;
  }
}

}  // namespace
}  // namespace vivivav
