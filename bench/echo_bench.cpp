// The echo on a tiny unit: lengths whose greatest common divisor is a few ticks make a group of
// a few hundred notes into hundreds of thousands of unit steps.
#include <benchmark/benchmark.h>

#include <memory>

#include "fixtures.h"
#include "music/command_table.h"

namespace vivivav::bench {
namespace {

// 200 notes alternating between `odd` and a quarter, all in echo group 1 with quantize q.
std::vector<clsNote> TinyUnitGroup(const char* odd, int16_t q) {
  std::vector<clsNote> notes(200);
  for (int i = 0; i < 200; ++i) {
    clsNote* n = &notes[static_cast<size_t>(i)];
    n->Trk = "A";
    n->Note = (i % 3 == 2) ? "r" : (i % 2 ? "e" : "c");
    n->Length = (i % 2) ? "4" : odd;
    n->Oct = 4;
    n->Tempo = "t120";
    n->l = "4";
    n->Q = q;
    n->v = -115;
    n->E = -4;
    n->VR = n->d = n->EN = n->EP = n->MP = 255;
    n->DL = 1;
    n->POR = "8";
  }
  return notes;
}

EnvelopePtr DelayDefinition(std::vector<std::string> values) {
  auto e = std::make_shared<clsEnvelope>();
  e->sType = "@DL";
  e->index = 1;
  e->colOLDIndex = {1};
  e->colValue = std::move(values);
  return e;
}

void RunDelay(benchmark::State& state, const char* odd, int16_t q, std::vector<std::string> definition) {
  BuildCommandTables();
  const std::vector<clsNote> group = TinyUnitGroup(odd, q);
  size_t out = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Context ctx;
    ctx.conv.own.DL.push_back(DelayDefinition(definition));
    clsTrack& track = ctx.conv.Tracks.Add("A");
    for (const clsNote& n : group) track.colNote.push_back(track.noteStore.Make(n));
    state.ResumeTiming();
    track.Delay(ctx.conv);
    out = track.colNote.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["events_out"] = static_cast<double>(out);
}

// "%5" is 404 ticks: with quarters (3840) the unit is 4 ticks, 960 steps to a quarter.
void BM_EchoPlainTinyUnit(benchmark::State& state) { RunDelay(state, "%5", 8, {"8", "16", "@v3"}); }
BENCHMARK(BM_EchoPlainTinyUnit)->Unit(benchmark::kMillisecond);

// "%7" is 568 ticks: the divisor with quarters is 8, so the quantize unit is a single tick.
void BM_EchoQuantizeTinyUnit(benchmark::State& state) { RunDelay(state, "%7", 6, {"8", "Q", "v5"}); }
BENCHMARK(BM_EchoQuantizeTinyUnit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vivivav::bench
