// Every input the fuzzer ever crashed on, and the seed corpus, converts without a crash, and to
// the same lines and messages on one thread as on several.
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
      const std::string input = test::ReadFile(e.path().string());
      EXPECT_EQ(fuzz::ConvertFuzzInput(input, 1), fuzz::ConvertFuzzInput(input, 4));
      ++inputs;
    }
  }
  fs::current_path(cwd);
  EXPECT_GT(inputs, 0u);
}

}  // namespace
}  // namespace vivivav
