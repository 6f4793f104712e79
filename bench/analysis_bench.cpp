// The track parser on long tracks: its cost should grow about linearly with the track.
#include <benchmark/benchmark.h>

#include "fixtures.h"
#include "music/analysis.h"
#include "music/command_table.h"

namespace vivivav::bench {
namespace {

void BM_AnalysisLongTrack(benchmark::State& state) {
  const size_t chars = static_cast<size_t>(state.range(0));
  TextList lines = LongTrackLines(chars);
  BuildCommandTables();
  size_t events = 0;
  for (auto _ : state) {
    Context ctx;
    clsTrack& track = ctx.conv.Tracks.Add("A");
    track.colOut = lines;
    track.Analysis(ctx.conv);
    events = track.colNote.size();
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * chars));
  state.counters["events"] = static_cast<double>(events);
}
// 200,000 characters is the longest track the parser must take without running out of stack.
BENCHMARK(BM_AnalysisLongTrack)->Arg(12500)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_AnalyseText(benchmark::State& state) {
  const size_t chars = static_cast<size_t>(state.range(0));
  std::string text;
  for (const auto& l : LongTrackLines(chars)) text += l;
  std::erase(text, ' ');
  BuildCommandTables();
  Context ctx;
  clsTrack& track = ctx.conv.Tracks.Add("A");
  for (auto _ : state) {
    track.ResetState();
    NoteList events = AnalyseText(ctx.conv, track, text);
    benchmark::DoNotOptimize(events.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AnalyseText)->Arg(12500)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vivivav::bench
