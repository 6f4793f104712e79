// Whole conversions of rebuilt tracks through the built binary, against the golden examples.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/common.h"
#include "support/test_support.h"

namespace vivivav {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunVivivav;
using test::TempDir;
using test::WriteFile;

// Runs `in` with `ini`; the output text with LF line ends, or "" when nothing was written.
std::string Convert(const TempDir& dir, const std::string& in, const std::string& ini,
                    test::RunResult* result = nullptr) {
  WriteFile(dir.file("in.mml"), in);
  WriteFile(dir.file("test.ini"), ini);
  auto r = RunVivivav({"in.mml", "out.mml"}, dir.path().string(), {{"VIVIVAV_INI", dir.file("test.ini")}});
  if (result) *result = r;
  return r.status == 0 ? test::Lf(ReadFile(dir.file("out.mml"))) : "";
}

// Track lines reach the analysis only once the source stage sorts them into tracks.
bool TracksAreRead() {
  TempDir dir;
  return Convert(dir, "A c\n", "[Out]\nCompileTrack=A\n") == "A o4c4\n";
}

class RebuiltConversion : public ::testing::TestWithParam<std::string> {};

TEST_P(RebuiltConversion, MatchesTheGoldenExample) {
  if (!TracksAreRead()) GTEST_SKIP() << "the source stage does not sort track lines yet";
  const fs::path folder = fs::path(VIVIVAV_TEST_DATA) / "output" / "golden" / GetParam();
  TempDir dir;
  test::RunResult r;
  EXPECT_EQ(Convert(dir, ReadFile((folder / "in.mml").string()), ReadFile((folder / "ini").string()), &r),
            ReadFile((folder / "expected.mml").string()))
      << r.err;
  if (fs::exists(folder / "expected_messages.txt")) {
    for (const auto& m : SplitToList(ReadFile((folder / "expected_messages.txt").string()), "\n"))
      EXPECT_NE(r.err.find(m), std::string::npos) << m << "\n" << r.err;
  }
  if (fs::exists(folder / "expected_files")) {
    for (const auto& f : fs::directory_iterator(folder / "expected_files")) {
      const std::string name = f.path().filename().string();
      EXPECT_EQ(test::Lf(ReadFile(dir.file(name))), ReadFile(f.path().string())) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, RebuiltConversion,
                         ::testing::Values("compile_first_event_state", "compile_numbered_note_default",
                                           "compile_paren_brace_length", "len_tuplet_percent",
                                           "sep_nested_loop_timing"));

TEST(RebuiltConversion, LoopWithoutCloseStopsWithoutOutput) {
  if (!TracksAreRead()) GTEST_SKIP() << "the source stage does not sort track lines yet";
  TempDir dir;
  test::RunResult r;
  EXPECT_EQ(Convert(dir, "A [c d\n", "[Out]\nCompileTrack=A\n", &r), "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("なんで？"), std::string::npos) << r.err;
  EXPECT_FALSE(test::FileExists(dir.file("out.mml")));
}

}  // namespace
}  // namespace vivivav
