#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/driver.h"
#include "effects_fixture.h"

namespace vivivav {
namespace {

using test::ConversionFixture;
using test::TrackState;

// The effects stage joins the glides of all tracks at once and numbers their envelopes track
// after track; whatever the number of threads, the result is that of one track after another.
struct Outcome {
  std::vector<std::vector<std::string>> events, lines;
  std::vector<std::string> registry, errors, immediate;
  bool operator==(const Outcome&) const = default;
};

std::string Describe(const clsNote& n) {
  if (!n.str.empty()) return std::string(n.str);
  return n.Note + "o" + std::to_string(n.Oct) + ":" + std::string(n.Length) + ":EP" + std::to_string(n.EP);
}

using SongBuilder = std::function<void(ConversionFixture&)>;

Outcome Run(const SongBuilder& build, size_t threads) {
  ConversionFixture f;
  f.session.workerThreads = threads;
  f.session.settings.CompileTrack = "A";
  build(f);
  EffectsStage(f.conv);
  Outcome out;
  for (const auto& track : f.conv.Tracks) {
    auto& events = out.events.emplace_back();
    for (const auto& n : track->colNote) events.push_back(Describe(*n));
    out.lines.push_back(track->colOut);
  }
  for (const auto& e : f.session.kept.EP) out.registry.push_back(e->OutLine());
  out.errors = f.errors();
  out.immediate = TextsOf(f.host.immediate);
  return out;
}

// The outcome on one thread, checked to be the outcome on every other count.
Outcome RunOnAnyThreads(const SongBuilder& build) {
  Outcome serial = Run(build, 1);
  for (size_t threads : {2, 3, 8}) EXPECT_EQ(Run(build, threads), serial) << threads << " threads";
  return serial;
}

// Track states whose events outlive the runs, so that those of the last run can be looked at.
struct States {
  std::vector<std::unique_ptr<TrackState>> all;
  TrackState& Add(const std::string& letter) { return *all.emplace_back(std::make_unique<TrackState>(letter)); }
};

// c4*e4 holding for k frames: a glide of its own envelope for every k.
NotePtr AddGlide(TrackState& s, NoteList& events, int k) {
  s.Tempo = "@t1," + std::to_string(4 * k);
  NotePtr source = s.Note("c", "4");
  events.insert(events.end(), {source, s.Text("*"), s.Note("e", "4")});
  return source;
}

std::string Unshown(const std::string& track) {
  return "トラック" + track + "のポルタメント・タイ・エコーは出力に反映されません。CompileTrackに" + track +
         "を加えてください";
}

TEST(PortamentoTracks, RegistryFillingUpInTheSecondTrackStopsItThereAndTheLaterTracksAtTheirFirstNewGlide) {
  NotePtr bTie, bChainFirst, bChainSecond, bReused, cNew, cReused;
  States states;
  auto build = [&](ConversionFixture& f) {
    TrackState &a = states.Add("A"), &b = states.Add("B"), &c = states.Add("C");
    // A: a marker without a note before it (met last), then 100 new envelopes, numbered 0..99.
    NoteList ea = {a.Text("*"), a.Note("c", "4")};
    for (int k = 1; k <= 100; ++k) AddGlide(a, ea, k);
    f.AddTrack(ea, "A");
    // B, as met from its end: a message, 27 new envelopes (100..126), the second glide of a
    // chain (127), the chain's first glide (full); what comes before it is left as written.
    NoteList eb = {b.Note("c", "4"), b.Text("*"), b.Note("c", "4")};  // equal notes: a tie
    bTie = eb[0];
    eb.insert(eb.end(), {b.Note("r", "4"), b.Text("*"), b.Note("c", "4")});
    bReused = AddGlide(b, eb, 5);
    b.Tempo = "@t1,404";
    bChainFirst = b.Note("c", "4");
    b.Tempo = "@t1,408";
    bChainSecond = b.Note("d", "4");
    eb.insert(eb.end(), {bChainFirst, b.Text("*"), bChainSecond, b.Text("*"), b.Note("e", "4")});
    for (int k = 103; k <= 129; ++k) AddGlide(b, eb, k);
    eb.insert(eb.end(), {b.Text("t150"), b.Text("*"), b.Note("c", "4")});
    f.AddTrack(eb, "B");
    // C: a message, an envelope A made, then a new one that finds no room.
    NoteList ec;
    cNew = AddGlide(c, ec, 200);
    cReused = AddGlide(c, ec, 5);
    ec.insert(ec.end(), {c.Note("c", "4"), c.Text("*")});
    f.AddTrack(ec, "C");
  };
  Outcome out = RunOnAnyThreads(build);
  EXPECT_EQ(out.immediate, (std::vector<std::string>{"EPの登録限界！", "EPの登録限界！"}));
  EXPECT_EQ(out.errors, (std::vector<std::string>{"ポルタメントの前か後に音がありません: トラックA",
                                                  "ポルタメントの前が音ではありません: t150", Unshown("B"),
                                                  "ポルタメントの前か後に音がありません: トラックC", Unshown("C")}));
  ASSERT_EQ(out.registry.size(), 128u);
  ASSERT_EQ(out.events.size(), 3u);
  EXPECT_EQ(out.events[0].size(), 2u + 100u);
  EXPECT_FALSE(out.lines[0].empty());
  // The events of the last run: the chain's second glide kept, everything before it as written.
  EXPECT_EQ(Describe(*bChainSecond), "do4:4^4:EP127");
  EXPECT_EQ(Describe(*bChainFirst), "co4:4:EP255");
  EXPECT_EQ(Describe(*bReused), "co4:4:EP255");
  EXPECT_EQ(Describe(*bTie), "co4:4:EP255");
  const std::vector<std::string>& eb = out.events[1];
  ASSERT_EQ(eb.size(), 3u + 3u + 3u + 3u + 27u + 3u);
  EXPECT_EQ(eb[12], "co4:4^4:EP126");
  EXPECT_EQ(eb[38], "co4:4^4:EP100");  // met first
  EXPECT_EQ(eb.back(), "co4:4:EP255");
  EXPECT_EQ(Describe(*cReused), "co4:4^4:EP95");
  EXPECT_EQ(Describe(*cNew), "co4:4:EP255");
  EXPECT_EQ(out.events[2].size(), 3u + 1u + 2u);
}

// In c*d*e the glide into e, joined first, changes d: its length, and on a jump its pitch,
// which the glide from c then heads for.
TEST(PortamentoTracks, ChainsGlideIntoTheEventTheLaterGlideChanged) {
  NotePtr jumpFirst, jumpSecond, direct, plainFirst, plainSecond;
  States states;
  auto build = [&](ConversionFixture& f) {
    TrackState &a = states.Add("A"), &b = states.Add("B"), &c = states.Add("C");
    a.Oct = 3;
    jumpFirst = a.Note("g", "4");
    jumpSecond = a.Note("c", "8");
    a.Oct = 4;
    f.AddTrack({jumpFirst, a.Text("*"), jumpSecond, a.Text("*"), a.Note("c", "16")}, "A");
    b.Oct = 3;
    direct = b.Note("g", "4");
    b.Oct = 4;
    f.AddTrack({direct, b.Text("*"), b.Note("c", "4"), b.Note("r"), b.Text("*"), b.Note("c")}, "B");
    plainFirst = c.Note("c", "4");
    plainSecond = c.Note("e", "8");
    f.AddTrack({plainFirst, c.Text("*"), plainSecond, c.Text("*"), c.Note("g", "16"), c.Text("*")}, "C");
  };
  Outcome out = RunOnAnyThreads(build);
  EXPECT_TRUE(out.immediate.empty());
  EXPECT_EQ(out.errors, (std::vector<std::string>{"休符にはポルタメントをかけられません: r4*c4", Unshown("B"),
                                                  "ポルタメントの前か後に音がありません: トラックC", Unshown("C")}));
  // The jump from c3 took c4; the glide from g3 then went up to c4 (and jumped too), as B's does,
  // where into c3 it would have gone down.
  EXPECT_EQ(Describe(*jumpSecond), "co4:8^16:EP0");
  EXPECT_EQ(Describe(*jumpFirst), "co4:4^8^16:EP1");
  EXPECT_EQ(Describe(*direct), "co4:4^4:EP1");
  EXPECT_EQ(Describe(*plainFirst), "co4:4^8^16:EP3");
  EXPECT_EQ(Describe(*plainSecond), "eo4:8^16:EP2");
  EXPECT_EQ(out.registry.size(), 4u);
  EXPECT_EQ(out.events[0].size(), 1u);
}

}  // namespace
}  // namespace vivivav
