/*
 * Checks how Portament folds a source note, a "*" marker and the event after it into one longer
 * note whose EP names a pitch envelope in the session's registry, together with the frame and
 * period arithmetic behind it. A note takes over the octave, tempo and POR that the TrackState
 * holds when it is made, so a test sets these before it asks for the note. After the run the tests
 * read the remaining events, the registry and the messages. Markers are met from the end of the
 * track, which decides the envelope numbers and which glide finds no room once 128 envelopes
 * exist.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <tuple>

#include "effects/glide.h"
#include "effects_fixture.h"

namespace vivivav {
namespace {

using test::ConversionFixture;
using test::TrackState;

// Works only for envelopes made of plain numbers: std::stoi throws on a value such as "@v3".
std::vector<int> Values(const clsEnvelope& e) {
  std::vector<int> out;
  for (const auto& v : e.colValue) out.push_back(std::stoi(v));
  return out;
}

// The count must not be negative, since the cast would turn it into a huge size.
std::vector<int> Repeat(int value, int count) { return std::vector<int>(static_cast<size_t>(count), value); }

std::vector<int> Concat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(Portamento, FramesPeriodsAndPortamentoLength) {
  // A quarter is 3840 ticks. At t120 it lasts half a second, which is 30 frames at 60 a second; an
  // eighth at t150 lasts 0.2 seconds, 12 frames.
  EXPECT_EQ(LenFrames("t120", 3840), 30);
  EXPECT_EQ(LenFrames("t150", 1920), 12);
  EXPECT_EQ(LenFrames("t120", 5760), LenFrames("t120", 7680));  // a dotted quarter counts as a half
  // Under this timer tempo a whole note takes 16 frames, so a quarter takes 4.
  EXPECT_EQ(LenFrames("@t1,16", 3840), 4);
  // Twelve semitones halve the period and drop the fraction: 2034, 1017, 508, 254, 127, 63. A
  // number below 0 is taken as 0, so -5 gives 2034 too.
  for (auto [n, p] : std::vector<std::pair<int16_t, int16_t>>{
           {0, 2034}, {12, 1017}, {24, 508}, {36, 254}, {40, 201}, {48, 127}, {60, 63}, {-5, 2034}})
    EXPECT_EQ(NotePeriod(n), p) << n;
  TrackState s;
  // An eighth and a sixteenth add up to 1920 + 960 = 2880 ticks; an empty POR counts as 0.
  s.POR = "8^16";
  EXPECT_EQ(s.Note("c")->lPORLen(), 2880);
  s.POR = "";
  EXPECT_EQ(s.Note("c")->lPORLen(), 0);
}

TEST(Portamento, FramesWithoutAnAnswerHaveNoValue) {
  EXPECT_FALSE(LenFrames("t0", 3840));
  EXPECT_FALSE(LenFrames("t99999", 3840));
  EXPECT_FALSE(LenFrames("@t1", 3840));
  EXPECT_FALSE(LenFrames("@t1,", 3840));
  EXPECT_FALSE(LenFrames("@t1000,1000", 3840));
  EXPECT_FALSE(LenFrames("t120", 0));
  // A whole note is 4 * 3840 = 15360 ticks, and one tick more already has no answer.
  EXPECT_FALSE(LenFrames("t120", 15361));
}

// From a in octave 4 to c+ in octave 5 the period falls from 254 to 201, so the ramp has to add up
// to 53. Positive values raise the pitch.
TEST(Portamento, GlideOfFiftyThreeHoldsThenRamps) {
  TrackState s;
  ConversionFixture f;
  NotePtr a = s.Note("a", "4"), target = s.Note("c+", "4");
  target->Oct = 5;
  clsTrack& t = f.AddTrack({a, s.Text("*"), target});
  t.Portament(f.conv);
  ASSERT_EQ(t.colNote.size(), 1u);
  // The source note object itself survives and takes the target's length; the marker and the
  // target leave the track.
  EXPECT_EQ(t.colNote[0], a);
  EXPECT_EQ(a->Length, "4^4");
  ASSERT_EQ(f.session.kept.EP.size(), 1u);
  const clsEnvelope& e = *f.session.kept.EP[0];
  EXPECT_EQ(a->EP, e.index);
  EXPECT_TRUE(e.bNew);
  EXPECT_EQ(e.sType, "@EP");
  EXPECT_EQ(e.colOLDIndex, std::vector<int16_t>{0});
  // The quarter holds for 30 frames, of which 29 are zeros because the ramp's first step falls on
  // the last one. Fifteen steps of 3 or 4 spread the 53 evenly (7 * 7 + 4), and the closing 0
  // keeps the pitch where it arrived.
  EXPECT_EQ(Values(e), Concat({Repeat(0, 29), {3, 4, 3, 4, 3, 4, 3, 4, 3, 4, 3, 4, 3, 4, 4}, {0}}));
  EXPECT_EQ(e.strValue.substr(0, 4), " 0 0");
  EXPECT_EQ(a->Note, "a");  // no jump
}

// From a in octave 3 to a in octave 4 the period changes by 254. The joined note is then written
// at the target's pitch, and its envelope first pulls it back down to where the source sounded.
TEST(Portamento, UpwardGlideOverThresholdJumps) {
  TrackState s;
  ConversionFixture f;
  s.Oct = 3;
  NotePtr a = s.Note("a", "4");
  s.Oct = 4;
  clsTrack& t = f.AddTrack({a, s.Text("*"), s.Note("a", "4")});
  t.Portament(f.conv);
  std::vector<int> v = Values(*f.session.kept.EP.at(0));
  // One jump value, 29 zeros, 15 ramp steps and the closing 0 make 46.
  ASSERT_EQ(v.size(), 46u);
  EXPECT_EQ(v.front(), -254);
  EXPECT_EQ(std::vector<int>(v.begin() + 1, v.begin() + 30), Repeat(0, 29));
  // The ramp must give back exactly what the first value took away, or the note would end out of
  // tune.
  EXPECT_EQ(std::accumulate(v.begin() + 30, v.end() - 1, 0), 254);
  EXPECT_EQ(v.back(), 0);
  EXPECT_EQ(a->Oct, 4);
  EXPECT_EQ(a->Note, "a");
}

// The same octave downwards: the source keeps its own pitch, the envelope starts with a hold, and
// its values sum to -254, the whole way to the target.
TEST(Portamento, DownwardGlidesNeverJump) {
  TrackState s;
  ConversionFixture f;
  NotePtr a = s.Note("a", "4");
  s.Oct = 3;
  clsTrack& t = f.AddTrack({a, s.Text("*"), s.Note("a", "4")});
  t.Portament(f.conv);
  std::vector<int> v = Values(*f.session.kept.EP.at(0));
  EXPECT_EQ(v.front(), 0);
  EXPECT_EQ(std::accumulate(v.begin(), v.end(), 0), -254);
  EXPECT_EQ(a->Oct, 4);
}

TEST(Portamento, GlideUnderTimerTempo) {
  TrackState s;
  ConversionFixture f;
  s.Tempo = "@t1,16";
  NotePtr c = s.Note("c", "4");
  clsTrack& t = f.AddTrack({s.Text("@q2"), c, s.Text("*"), s.Note("e", "4")});
  t.Portament(f.conv);
  ASSERT_EQ(t.colNote.size(), 2u);
  // The quarter lasts 4 frames and leaves 3 zeros; the change of 88 is then spread over 2 frames
  // as 44 and 44. The @q2 command in front stays in the track as it was.
  EXPECT_EQ(f.session.kept.EP.at(0)->OutLine(), "@EP0 = { 0 0 0 44 44 0 }");
  EXPECT_EQ(c->Length, "4^4");
  EXPECT_EQ(c->EP, 0);
}

// At t255 a quarter lasts 14 whole frames, while a 192nd note is 80 ticks, about 0.3 of a frame,
// which rounds down to 0. The whole change then comes in a single step, 53 without a jump or 254
// after one, rather than being divided by zero frames.
TEST(Portamento, NoFramesForThePortamentoGivesOneStep) {
  TrackState s;
  s.Tempo = "t255";
  s.POR = "192";
  for (bool jump : {false, true}) {
    ConversionFixture f;
    s.Oct = jump ? 3 : 4;
    NotePtr a = s.Note("a", "4");
    s.Oct = 4;
    NotePtr target = jump ? s.Note("a", "4") : s.Note("c+", "4");
    if (!jump) target->Oct = 5;
    f.AddTrack({a, s.Text("*"), target}).Portament(f.conv);
    std::vector<int> expected = jump ? Concat({{-254}, Repeat(0, 13), {254, 0}}) : Concat({Repeat(0, 13), {53, 0}});
    EXPECT_EQ(Values(*f.session.kept.EP.at(0)), expected) << jump;
  }
}

// Below 0 ticks the glide comes at once, as for POR0, and the length is reported; a tie or a
// glide taken back for want of room in the registry uses no POR and says nothing.
TEST(Portamento, NegativePortamentoGlidesAtOnceWithAWarning) {
  // Fills the registry with the given number of entries, then glides once. The results are
  // returned by value because the fixture and the notes end with the call.
  auto run = [](const char* por, int16_t sourceOct, const char* target, size_t registryTaken) {
    TrackState s;
    ConversionFixture f;
    for (int16_t i = 0; i < static_cast<int16_t>(registryTaken); ++i) {
      auto e = std::make_shared<clsEnvelope>();
      e->sType = "@EP";
      e->index = i;
      f.session.kept.EP.push_back(e);
    }
    s.POR = por;
    s.Oct = sourceOct;
    NotePtr a = s.Note("a", "4");
    s.Oct = 4;
    f.AddTrack({a, s.Text("*"), s.Note(target, "4")}).Portament(f.conv);
    // Without this check, a run that adds nothing would report the values of one of the filler
    // entries.
    const bool built = f.session.kept.EP.size() > registryTaken;
    return std::make_tuple(built ? Values(*f.session.kept.EP.back()) : std::vector<int>{}, std::string(a->Length),
                           f.errors());
  };
  // The first pair glides without a jump, the second with one, so both forms of the envelope are
  // compared with their POR0 result.
  for (auto [oct, target] : {std::pair{4, "b"}, std::pair{3, "a"}}) {
    auto [values, length, errors] = run("-8", static_cast<int16_t>(oct), target, 0);
    EXPECT_EQ(values, std::get<0>(run("0", static_cast<int16_t>(oct), target, 0))) << target;
    EXPECT_EQ(length, "4^4");
    EXPECT_EQ(errors, std::vector<std::string>{"ポルタメントの長さが範囲外です: POR-8"}) << target;
  }
  EXPECT_TRUE(std::get<2>(run("-8", 4, "a", 0)).empty());  // a tie
  // With 128 entries taken the glide is given up, so the note keeps its own length.
  auto [values, length, errors] = run("-8", 4, "b", 128);
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(length, "4");
  EXPECT_TRUE(errors.empty());
}

// Notes of the same pitch, and two rests, need no envelope: the lengths are joined and EP stays
// 255, the value of a note without one. The left note's empty length stays empty, hence "^8".
TEST(Portamento, EqualNotesOnlyTie) {
  TrackState s;
  for (const char* word : {"c", "r"}) {
    ConversionFixture f;
    NotePtr a = s.Note(word, "");
    clsTrack& t = f.AddTrack({a, s.Text("*"), s.Note(word, "8")});
    t.Portament(f.conv);
    ASSERT_EQ(t.colNote.size(), 1u);
    EXPECT_EQ(a->Length, "^8");
    EXPECT_EQ(a->EP, 255);
    EXPECT_TRUE(f.session.kept.EP.empty());
  }
}

// Three events remain, the two joined notes and g, and both joined notes point at the one
// envelope.
TEST(Portamento, SameGlideTwiceSharesOneDefinition) {
  TrackState s;
  ConversionFixture f;
  NotePtr a = s.Note("c", "4"), b = s.Note("c", "4");
  clsTrack& t = f.AddTrack({a, s.Text("*"), s.Note("e", "4"), b, s.Text("*"), s.Note("e", "4"), s.Note("g")});
  t.Portament(f.conv);
  EXPECT_EQ(t.colNote.size(), 3u);
  EXPECT_EQ(f.session.kept.EP.size(), 1u);
  EXPECT_EQ(a->EP, 0);
  EXPECT_EQ(b->EP, 0);
}

// With 0 and 2 taken, the new envelope gets 1 rather than 3.
TEST(Portamento, NewEnvelopeTakesSmallestFreeNumber) {
  TrackState s;
  ConversionFixture f;
  for (int16_t i : {0, 2}) {
    auto e = std::make_shared<clsEnvelope>();
    e->sType = "@EP";
    e->index = i;
    e->colValue = {"1"};
    f.session.kept.EP.push_back(e);
  }
  NotePtr a = s.Note("c", "4");
  f.AddTrack({a, s.Text("*"), s.Note("e", "4")}).Portament(f.conv);
  EXPECT_EQ(a->EP, 1);
  EXPECT_EQ(f.session.kept.EP.size(), 3u);
}

// Envelopes are compared by their value text, which a definition read from the source only
// has once the output has built its line: so only later conversions of a batch reuse it.
TEST(Portamento, IdenticalEnvelopeIsReusedAcrossConversionsOfABatch) {
  Session session;
  RecordingHost host;
  TrackState s;
  auto glide = [&]() {
    Conversion conv(session, host);
    NotePtr a = s.Note("c", "4");
    clsTrack& t = conv.Tracks.Add("A");
    t.colNote = {a, s.Text("*"), s.Note("e", "4")};
    t.Portament(conv);
    return a->EP;
  };
  EXPECT_EQ(glide(), 0);
  EXPECT_EQ(glide(), 0);
  ASSERT_EQ(session.kept.EP.size(), 1u);

  clsEnvelope fromSource = *session.kept.EP[0];
  // The copy keeps its number and values and loses only its value text, so the next glide finds no
  // match and registers a second envelope as 1.
  fromSource.bNew = false;
  fromSource.strValue.clear();
  session.kept.EP = {std::make_shared<clsEnvelope>(fromSource)};
  EXPECT_EQ(glide(), 1);
  // Drops that second envelope; OutLine then fills in the value text of the first, which makes it
  // match again.
  session.kept.EP.resize(1);
  session.kept.EP[0]->OutLine();
  EXPECT_EQ(glide(), 0);
  EXPECT_EQ(session.kept.EP.size(), 1u);
}

// The last 128 glides are met first and take the numbers 0 to 127, so the second one written gets
// 127 and the first finds no room. Its three events stay as they were beside 128 joined notes. The
// message goes straight to the host and not into the error list.
TEST(Portamento, RegistryFullStopsTheTrackAndShowsMessageAtOnce) {
  TrackState s;
  ConversionFixture f;
  NoteList events;
  std::vector<NotePtr> sources;
  // Glide k holds for k frames, so all 129 envelopes differ.
  for (int k = 1; k <= 129; ++k) {
    s.Tempo = "@t1," + std::to_string(4 * k);
    sources.push_back(s.Note("c", "4"));
    events.insert(events.end(), {sources.back(), s.Text("*"), s.Note("e", "4")});
  }
  clsTrack& t = f.AddTrack(events);
  t.Portament(f.conv);
  EXPECT_EQ(TextsOf(f.host.immediate), std::vector<std::string>{"EPの登録限界！"});
  EXPECT_EQ(f.session.kept.EP.size(), 128u);
  ASSERT_EQ(t.colNote.size(), 3u + 128u);
  EXPECT_EQ(t.colNote[0], sources[0]);
  EXPECT_EQ(t.colNote[1]->str, "*");
  EXPECT_EQ(sources[0]->EP, 255);
  EXPECT_EQ(sources[0]->Length, "4");
  EXPECT_EQ(sources[1]->Length, "4^4");
  EXPECT_EQ(sources[1]->EP, 127);
  EXPECT_TRUE(f.errors().empty());
}

// The glide from e to g is joined first, giving e the length 8^16, which c then takes over whole.
TEST(Portamento, ChainJoinsFromTheEnd) {
  TrackState s;
  ConversionFixture f;
  NotePtr a = s.Note("c", "4"), b = s.Note("e", "8");
  clsTrack& t = f.AddTrack({a, s.Text("*"), b, s.Text("*"), s.Note("g", "16")});
  t.Portament(f.conv);
  ASSERT_EQ(t.colNote.size(), 1u);
  EXPECT_EQ(a->Length, "4^8^16");
  ASSERT_EQ(f.session.kept.EP.size(), 2u);
  // The first glide's envelope is the one towards e, made second.
  EXPECT_EQ(a->EP, 1);
  EXPECT_EQ(b->EP, 0);
}

// The bracket is swallowed as the target, leaving the joined note and d.
TEST(Portamento, AnyFollowingEventIsTakenAsTarget) {
  TrackState s;
  ConversionFixture f;
  NotePtr a = s.Note("c", "4");
  clsTrack& t = f.AddTrack({a, s.Text("*"), s.Text("["), s.Note("d")});
  t.Portament(f.conv);
  ASSERT_EQ(t.colNote.size(), 2u);
  EXPECT_EQ(a->Length, "4^4");  // the bracket's OutLen is its default length
  EXPECT_NE(a->EP, 255);
}

// Each marker here is refused with one message, and the track, the lengths and the registry stay
// untouched.
TEST(Portamento, MarkersWithoutAGlideAreLeftWithMessage) {
  struct Case {
    const char* what;
    NoteList (*events)(TrackState&);
    const char* message;
  } cases[] = {
      {"first",
       [](TrackState& s) {
         return NoteList{s.Text("*"), s.Note("c")};
       },
       "ポルタメントの前か後に音がありません: トラックA"},
      {"last",
       [](TrackState& s) {
         return NoteList{s.Note("c"), s.Text("*")};
       },
       "ポルタメントの前か後に音がありません: トラックA"},
      {"command source",
       [](TrackState& s) {
         return NoteList{s.Text("t150"), s.Text("*"), s.Note("c")};
       },
       "ポルタメントの前が音ではありません: t150"},
      {"long source",
       [](TrackState& s) {
         // A whole and a quarter are 19200 ticks, past the 15360 of a whole note.
         return NoteList{s.Note("c", "1^4"), s.Text("*"), s.Note("d")};
       },
       "ポルタメントの音の長さが範囲外です: c1^4"},
      {"tempo 0",
       [](TrackState& s) {
         s.Tempo = "t0";
         return NoteList{s.Note("c"), s.Text("*"), s.Note("d")};
       },
       "ポルタメントのテンポが正しくありません: t0"},
      {"timer tempo of one number",
       [](TrackState& s) {
         s.Tempo = "@t1";
         return NoteList{s.Note("c"), s.Text("*"), s.Note("d")};
       },
       "ポルタメントのテンポが正しくありません: @t1"},
      {"long portamento",
       [](TrackState& s) {
         s.POR = "1^1";
         return NoteList{s.Note("c"), s.Text("*"), s.Note("d")};
       },
       "ポルタメントの長さが範囲外です: POR1^1"},
  };
  for (const auto& c : cases) {
    TrackState s;
    ConversionFixture f;
    NoteList events = c.events(s);
    // The track shares the note objects with this list, and comparing the lists compares pointers
    // only, so a changed length shows up only against copies taken beforehand.
    std::vector<std::string> lengths;
    for (const auto& e : events) lengths.emplace_back(e->Length);
    clsTrack& t = f.AddTrack(events);
    t.Portament(f.conv);
    EXPECT_EQ(t.colNote, events) << c.what;
    EXPECT_EQ(f.errors(), std::vector<std::string>{c.message}) << c.what;
    EXPECT_TRUE(f.session.kept.EP.empty()) << c.what;
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i]->Length, lengths[i]) << c.what;
  }
}

// A glide over more than two octaves with a long portamento: d * g leaves 16 bits, the
// steps still add up to the whole change exactly.
TEST(Portamento, WideGlideWithLongPortamentoStaysExact) {
  TrackState s;
  ConversionFixture f;
  s.Tempo = "t1";
  s.POR = "1";
  NotePtr high = s.Note("n60,", "4");
  s.Oct = 2;
  high->Oct = 2;
  f.AddTrack({high, s.Text("*"), s.Note("n0,", "4")}).Portament(f.conv);
  std::vector<int> v = Values(*f.session.kept.EP.at(0));
  // At t1 a quarter lasts 3600 frames and a whole note 14400: 3599 zeros, 14400 ramp steps and the
  // closing 0.
  EXPECT_EQ(v.size(), 3599u + 14400u + 1u);
  EXPECT_EQ(std::accumulate(v.begin(), v.end(), 0), 63 - 2034);
  EXPECT_TRUE(f.errors().empty());
}

// Entries of equal numbers (as a batch may keep them): the sort decides their order, and a
// lookup that matches one of them ends on the number after it when another follows.
TEST(Portamento, RegistryWithEqualNumbersIsLookedUpInItsSortedOrder) {
  TrackState s;
  ConversionFixture f;
  auto glideInto = [&](int k, NoteList& events) {
    s.Tempo = "@t1," + std::to_string(4 * k);
    NotePtr source = s.Note("c", "4");
    events.insert(events.end(), {source, s.Text("*"), s.Note("e", "4")});
    return source;
  };
  NoteList probe;
  glideInto(1, probe);
  GlideMemo memo;
  // Building the text with the same functions makes the second entry below equal to the glide of 1
  // frame, character for character.
  const std::string first = GlideValueText(*GlideShapeOf(*probe[0], *probe[2], memo));
  for (auto [index, text] :
       {std::pair{0, std::string(" 9")}, {0, first}, {0, std::string(" 8")}, {3, std::string(" 7")}}) {
    auto e = std::make_shared<clsEnvelope>();
    e->sType = "@EP";
    e->index = static_cast<int16_t>(index);
    e->strValue = text;
    f.session.kept.EP.push_back(e);
  }
  NoteList events;
  std::vector<NotePtr> sources;
  for (int k : {1, 2, 1, 5, 1, 2}) sources.push_back(glideInto(k, events));
  f.AddTrack(events).Portament(f.conv);
  std::vector<int> numbers, registry;
  for (const auto& n : sources) numbers.push_back(n->EP);
  for (const auto& e : f.session.kept.EP) registry.push_back(e->index);
  // Met from the end: the glide of 1 frame first ends on 2, then on 4 once the new envelopes
  // of numbers 1 and 2 follow the entries of number 0.
  EXPECT_EQ(numbers, (std::vector<int>{4, 1, 4, 2, 2, 1}));
  EXPECT_EQ(registry, (std::vector<int>{0, 0, 0, 1, 2, 3}));
}

}  // namespace
}  // namespace vivivav
