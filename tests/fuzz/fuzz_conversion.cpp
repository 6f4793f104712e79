// libFuzzer target: arbitrary bytes as a settings file and a source, through whole conversions
// in memory with CompileTrack, Separate and Delay on (see fuzz_input.h for the input layout).
// Tracks are also converted on three threads: any difference from one thread is a finding.
#include <cstdlib>

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (vivivav::fuzz::ConvertFuzzInput(input, 1) != vivivav::fuzz::ConvertFuzzInput(input, 3)) std::abort();
  return 0;
}
