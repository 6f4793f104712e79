// Every input the fuzzer ever crashed on, and the seed corpus, converts without a crash.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/fuzz_input.h"
#include "support/test_support.h"

namespace vivivav {
namespace {

TEST(FuzzRegressions, EveryKeptInputConverts) {
  namespace fs = std::filesystem;
  const fs::path here = fs::path(VIVIVAV_TEST_DATA) / "fuzz";
  const fs::path cwd = fs::current_path();
  size_t inputs = 0;
  for (const char* folder : {"regressions", "corpus"}) {
    if (!fs::exists(here / folder)) continue;
    for (const auto& e : fs::directory_iterator(here / folder)) {
      SCOPED_TRACE(e.path().string());
      fuzz::ConvertFuzzInput(test::ReadFile(e.path().string()));
      ++inputs;
    }
  }
  fs::current_path(cwd);
  EXPECT_GT(inputs, 0u);
}

}  // namespace
}  // namespace vivivav
