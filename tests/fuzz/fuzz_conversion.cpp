// libFuzzer target: arbitrary bytes as a settings file and a source, through whole conversions
// in memory with CompileTrack, Separate and Delay on (see fuzz_input.h for the input layout).
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vivivav::fuzz::ConvertFuzzInput(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
