// The run form of the echo against the step-by-step reference, and its speed.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "echo_reference.h"
#include "effects/echo.h"
#include "effects_fixture.h"

namespace vivivav {
namespace {

using test::ConversionFixture;

// Names the fields that differ, each after a space, so an empty result means equal events and a
// failed check prints the names instead of two whole events.
std::string Differences(const clsNote& a, const clsNote& b) {
  std::string d;
  auto field = [&](const char* name, const auto& x, const auto& y) {
    if (!(x == y)) d += std::string(" ") + name;
  };
  field("Trk", a.Trk, b.Trk);
  field("str", a.str, b.str);
  field("Val1", a.Val1, b.Val1);
  field("Oct", a.Oct, b.Oct);
  field("Note", a.Note, b.Note);
  field("Length", a.Length, b.Length);
  field("Tempo", a.Tempo, b.Tempo);
  field("Q", a.Q, b.Q);
  field("l", a.l, b.l);
  field("v", a.v, b.v);
  field("VR", a.VR, b.VR);
  field("E", a.E, b.E);
  field("d", a.d, b.d);
  field("EN", a.EN, b.EN);
  field("EP", a.EP, b.EP);
  field("MP", a.MP, b.MP);
  field("DL", a.DL, b.DL);
  field("POR", a.POR, b.POR);
  field("LoopOut", a.LoopOut, b.LoopOut);
  field("index", a.index, b.index);
  field("Cnt", a.Cnt, b.Cnt);
  field("Upd", a.Upd, b.Upd);
  field("MeasSt", a.MeasSt, b.MeasSt);
  field("MeasEd", a.MeasEd, b.MeasEd);
  field("MeasEnd", a.MeasEnd, b.MeasEnd);
  field("PosSt", a.PosSt, b.PosSt);
  field("PosEd", a.PosEd, b.PosEd);
  return d;
}

// The size check comes first because the loop indexes both lists by the length of one. A failed
// ASSERT leaves only this function, so the calling test goes on to its next sample.
void ExpectSameEvents(const NoteList& fast, const NoteList& reference, const std::string& what) {
  ASSERT_EQ(fast.size(), reference.size()) << what;
  for (size_t i = 0; i < fast.size(); ++i)
    EXPECT_EQ(Differences(*fast[i], *reference[i]), "") << what << " event " << i + 1;
}

// Copies the events themselves, not just the pointers. The echo and the reference both write to
// the events they collect, so each needs its own set.
NoteList Clone(EventStore& store, const NoteList& events) {
  NoteList out;
  for (const auto& e : events) out.push_back(store.Make(*e));
  return out;
}

// A fixed seed repeats the same samples from run to run, so a failing sample number can be found
// again.
struct Generator {
  std::mt19937 rng;
  EventStore store;  // every event a test makes
  explicit Generator(unsigned seed) : rng(seed) {}
  template <class T>
  const T& Pick(const std::vector<T>& from) {
    // The list must not be empty, since size() - 1 would wrap around. The result refers into the
    // list, so a caller passing a braced list has to copy the value within the same expression.
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
  }
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  // Makes 1 to 14 events: about one in seven is a command, and a few of the others are "l" events.
  // Q runs from 0 to 8, from all tail to no tail, and "c" and "r" are listed twice to make equal
  // neighbours and rests in a row more frequent.
  NoteList Group(const std::vector<std::string>& lengths) {
    NoteList g;
    const int n = Int(1, 14);
    for (int i = 0; i < n; ++i) {
      NotePtr e = store.Make();
      e->Trk = "A";
      e->Tempo = Pick<std::string>({"t120", "t150"});
      e->Oct = static_cast<int16_t>(Int(3, 5));
      e->Q = static_cast<int16_t>(Int(0, 8));
      e->l = Pick<std::string>({"4", "8"});
      e->v = Pick<int16_t>({-120, -115, 3});
      e->VR = e->d = e->EN = e->MP = 255;
      e->EP = Pick<int16_t>({255, 1});
      e->E = -4;
      e->DL = 1;
      e->POR = "8";
      e->PosSt = Int(0, 99);
      if (Int(0, 6) == 0) {
        e->str = Pick<std::string>({"t150", "[", "]2", "&"});
      } else if (Int(0, 12) == 0) {
        e->Note = "l";
        e->Length = "8";
      } else {
        e->Note = Pick<std::string>({"c", "c", "d", "e", "r", "r", "c+", "w", "n40,"});
        e->Length = Pick(lengths);
      }
      g.push_back(e);
    }
    return g;
  }
};

// With room to reuse, the group's notes and spare events of other contents become joined notes:
// the result is the same, and only the collected events may change.
TEST(EchoRuns, PlainModeMatchesStepByStep) {
  // Both rounds start from the same seed, but the spare events draw extra numbers, so the groups
  // differ after the first sample.
  for (bool reuse : {false, true}) {
    Generator gen(20251);
    for (int sample = 0; sample < 400; ++sample) {
      NoteList group = gen.Group({"4", "8", "16", "8.", "4^8", "", "2", "%5", "%24"});
      NoteList copy = Clone(gen.store, group);
      EchoRoom room;
      room.notes = reuse;
      if (reuse) room.spare = gen.Group({"2", "%7"});
      const std::string wait = gen.Pick<std::string>({"8", "16", "4", "%5", "8.", "2"});
      const std::string cut = gen.Pick<std::string>({"16", "32", "8", "%5", "4"});
      const std::string vol = gen.Pick<std::string>({"@v3", "v5", "v12"});
      ConversionFixture f;
      clsDelay d;
      d.DL = 1;
      // Only the pointers are copied, so group still reaches the collected events after the call
      // has replaced colNote.
      d.colNote = group;
      d.room = &room;
      d.DelayMake_Normal(f.conv, LengthTicks(wait), LengthTicks(cut), EchoVolume(vol));
      ASSERT_TRUE(f.errors().empty());
      const std::string what = "sample " + std::to_string(sample) + (reuse ? " reusing notes" : "");
      ExpectSameEvents(d.colNote, test::ReferencePlain(gen.store, copy, LengthTicks(wait), LengthTicks(cut), vol),
                       what);
      // Without reuse, both forms must leave the same marks on the collected events, such as
      // index, Cnt and Q. With reuse these events may have become joined notes, so there is
      // nothing to compare.
      if (!reuse) ExpectSameEvents(group, copy, what + " (collected events)");
    }
  }
}

TEST(EchoRuns, QuantizeModeMatchesStepByStep) {
  for (bool reuse : {false, true}) {
    Generator gen(777);
    int compared = 0;
    for (int sample = 0; sample < 400; ++sample) {
      // "%5" is left out here: next to a quarter it makes the common length 4 ticks, too short to
      // divide by 8.
      NoteList group = gen.Group({"4", "8", "16", "8.", "4^8", "", "2", "32", "%24", "12"});
      NoteList copy = Clone(gen.store, group);
      EchoRoom room;
      room.notes = reuse;
      if (reuse) room.spare = gen.Group({"2", "%7"});
      const int32_t wait = LengthTicks(gen.Pick<std::string>({"8", "16", "4", "32", "2^8"}));
      const std::string vol = gen.Pick<std::string>({"@v3", "v5"});
      ConversionFixture f;
      clsDelay d;
      d.DL = 1;
      d.colNote = group;
      d.room = &room;
      d.DelayMake_Quantize(f.conv, wait, EchoVolume(vol));
      if (!f.errors().empty()) continue;  // no common eighth: left as it was
      ++compared;
      const std::string what = "sample " + std::to_string(sample) + (reuse ? " reusing notes" : "");
      ExpectSameEvents(d.colNote, test::ReferenceQuantize(gen.store, copy, wait, vol), what);
      if (!reuse) ExpectSameEvents(group, copy, what + " (collected events)");
    }
    // Skipped samples must stay few, or the test could pass while comparing next to nothing.
    EXPECT_GT(compared, 300);
  }
}

// A "%5" length next to quarter notes makes a unit of 4 ticks: 960 steps to a quarter.
TEST(EchoRuns, TwoThousandNotesOnATinyUnitRunFast) {
  ConversionFixture f;
  auto def = std::make_shared<clsEnvelope>();
  def->sType = "@DL";
  def->index = 1;
  def->colValue = {"8", "16", "@v3"};
  f.conv.own.DL.push_back(def);
  test::TrackState s;
  s.DL = 1;
  Generator gen(5);
  NoteList events;
  int64_t ticks = 0;
  for (int i = 0; i < 2000; ++i) {
    // 40 notes are "%5" and 1960 are quarters of 960 steps each, so going step by step would take
    // about 1.9 million steps.
    events.push_back(s.Note(gen.Pick<std::string>({"c", "d", "e", "r"}), i % 50 == 0 ? "%5" : "4"));
    ticks += events.back()->lLen();
  }
  clsTrack& t = f.AddTrack(events);
  const auto start = std::chrono::steady_clock::now();
  t.Delay(f.conv);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), 0.5);
  int64_t out = 0;
  for (const auto& e : t.colNote) out += e->lLen();
  // The echo changes what sounds in a stretch of time, never how long the track is.
  EXPECT_EQ(out, ticks);
  EXPECT_GT(t.colNote.size(), 2000u);
}

}  // namespace
}  // namespace vivivav
