// Text routines on long lines: ReplaceAll, the one-letter macro expansion and the key signs.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "core/common.h"
#include "fixtures.h"
#include "source/accidentals.h"
#include "source/macros.h"

namespace vivivav::bench {
namespace {

void BM_ReplaceAllGrowing(benchmark::State& state) {
  const std::string line = LongLine(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::string out = ReplaceAll(line, "c", "c+");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ReplaceAllGrowing)->RangeMultiplier(8)->Range(1 << 10, 1 << 20);

void BM_ReplaceAllLongPattern(benchmark::State& state) {
  const std::string line = LongLine(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::string out = ReplaceAll(line, "DLOF", "");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ReplaceAllLongPattern)->RangeMultiplier(8)->Range(1 << 10, 1 << 20);

void BM_ExpandLetterMacros(benchmark::State& state) {
  // Guard tokens (DL, DLOF, EP, EN, MP, POR, L, D) split the line; X, Y and Z are macros.
  std::string line = LongLine(static_cast<size_t>(state.range(0)));
  for (size_t i = 50; i < line.size(); i += 97) line[i] = "XYZ"[i % 3];
  Context ctx;
  ctx.session.LetterMacros['X' - 'A'] = "c8d8e8";
  ctx.session.LetterMacros['Y' - 'A'] = "e8f8g8";
  ctx.session.LetterMacros['Z' - 'A'] = "g8a8g8";
  for (auto _ : state) {
    std::string out = ExpandLetterMacros(ctx.conv, line);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ExpandLetterMacros)->RangeMultiplier(8)->Range(1 << 10, 1 << 17);

void BM_RewriteKeySigns(benchmark::State& state) {
  // Two sharps in force, as in most lines of a song in a key: every "c" and "f" gets a sign, and
  // the signs already written collapse with them.
  const std::string line = LongLine(static_cast<size_t>(state.range(0)));
  AccidentalMemory memory;
  memory.sign[0] = memory.sign[3] = '+';
  std::string room;
  for (auto _ : state) {
    const std::string_view out = RewriteAccidentals(memory, line, room);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_RewriteKeySigns)->RangeMultiplier(8)->Range(64, 1 << 16);

}  // namespace
}  // namespace vivivav::bench
