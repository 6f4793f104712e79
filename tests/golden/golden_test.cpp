// Golden conversions: every folder under tests/golden/cases is one run of the real binary.
//   in.mml (plus any other files, copied beside it), ini (the settings), expected.mml (LF here),
//   expected_messages.txt (lines that must appear on stderr), expected_files/ (other files written).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "support/test_support.h"

namespace vivivav {
namespace {

namespace fs = std::filesystem;
using test::Lf;
using test::ReadFile;
using test::RunVivivav;
using test::TempDir;

fs::path CasesDir() { return fs::path(VIVIVAV_TEST_DATA) / "golden" / "cases"; }

// Sorted because directory_iterator visits entries in no fixed order; the tests then keep one
// order from run to run.
std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(CasesDir()))
    if (e.is_directory()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, OutputMatchesByteForByte) {
  const fs::path src = CasesDir() / GetParam();
  TempDir dir;
  // Subfolders are skipped, which keeps expected_files out of the run.
  for (const auto& e : fs::directory_iterator(src))
    if (e.is_regular_file()) fs::copy_file(e.path(), dir.path() / e.path().filename());
  std::map<std::string, std::string> env;
  // Without an ini in the case, the variable names no.ini in the temporary folder, a path that
  // exists only if the case brings such a file.
  env["VIVIVAV_INI"] = fs::exists(src / "ini") ? dir.file("ini") : dir.file("no.ini");
  auto r = RunVivivav({"in.mml", "out.mml"}, dir.path().string(), env);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string out = ReadFile(dir.file("out.mml"));
  // Only the output goes through Lf, as the expected text is stored with LF; the raw text is kept
  // for the next check.
  EXPECT_EQ(Lf(out), ReadFile((src / "expected.mml").string())) << r.err;
  // Both sides are true for empty output and both false once a CR LF is found, so "" passes and
  // "a\n" fails.
  EXPECT_EQ(out.find("\r\n") == std::string::npos, out.empty()) << "lines must end in CR LF";
  if (fs::exists(src / "expected_messages.txt")) {
    std::istringstream lines(ReadFile((src / "expected_messages.txt").string()));
    // Empty lines are passed over, since find would match them in any text. The order of the
    // messages is not checked.
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) {
        EXPECT_NE(r.err.find(line), std::string::npos) << "missing message: " << line << "\n" << r.err;
      }
  }
  if (fs::exists(src / "expected_files")) {
    for (const auto& e : fs::directory_iterator(src / "expected_files"))
      EXPECT_EQ(Lf(ReadFile(dir.file(e.path().filename().string()))), ReadFile(e.path().string()))
          << e.path().filename();
  }
}

// Tracks are worked on in parallel: any number of threads must give every byte and message of one.
TEST_P(Golden, SameResultOnOneThreadAndOnMany) {
  // Run 0 sets one thread and run 1 five. Status, both streams and the files are joined into one
  // string per run, so a file that one run alone writes shows up as a difference too.
  const fs::path src = CasesDir() / GetParam();
  std::string results[2];
  for (int run = 0; run < 2; ++run) {
    TempDir dir;
    for (const auto& e : fs::directory_iterator(src))
      if (e.is_regular_file()) fs::copy_file(e.path(), dir.path() / e.path().filename());
    std::map<std::string, std::string> env;
    env["VIVIVAV_INI"] = fs::exists(src / "ini") ? dir.file("ini") : dir.file("no.ini");
    env["VIVIVAV_THREADS"] = run == 0 ? "1" : "5";
    auto r = RunVivivav({"in.mml", "out.mml"}, dir.path().string(), env);
    results[run] = std::to_string(r.status) + "\n" + r.out + r.err;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.is_regular_file()) results[run] += "\n--- " + e.path().filename().string() + "\n" + ReadFile(e.path().string());
  }
  EXPECT_EQ(results[0], results[1]);
}

// The folder name becomes part of the test name, so it must be built from letters, digits and
// underscores, or GoogleTest stops at registration.
INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(CaseNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace vivivav
