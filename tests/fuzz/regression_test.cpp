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

// The fuzzing folder is shared by every run and worker: a conversion leaves no debug file there,
// also for tracks whose names differ only in case.
TEST(FuzzRegressions, AConversionLeavesNoDebugFileBehind) {
  namespace fs = std::filesystem;
  const fs::path cwd = fs::current_path();
  fuzz::ConvertFuzzInput("A c d\na e f\nB g\n", 1);
  const fs::path folder = fs::path(fuzz::SettingsPath()).parent_path();
  const std::string mine = fs::path(fuzz::SettingsPath()).stem().string() + ".debug-";
  for (const auto& e : fs::directory_iterator(folder))
    EXPECT_NE(e.path().filename().string().rfind(mine, 0), 0u) << e.path();
  fs::current_path(cwd);
}

}  // namespace
}  // namespace vivivav
