// Whole stage-2 and stage-3 runs of small songs against their expected output, byte for byte.
// The track lines are sorted by their leading letters here, as the source stage does for lines
// without macros, labels or key markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/driver.h"
#include "app/settings.h"
#include "support/test_support.h"

namespace vivivav {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> LinesOf(const std::string& text) { return SplitToList(test::Lf(text), "\n"); }

// A line "AB c4" adds "c4" to both track A and track B. Only the first blank separates the letters
// from the text, and a line without a blank adds an empty text to its tracks.
void AddTrackLine(Conversion& conv, const std::string& line) {
  size_t blank = line.find(' ');
  const std::string letters = line.substr(0, blank), rest = blank == std::string::npos ? "" : line.substr(blank + 1);
  for (char letter : letters) {
    const std::string key(1, letter);
    if (!conv.Tracks.HasKey(key)) conv.Tracks.Add(key);
    conv.Tracks.Get(key).colOut.push_back(rest);
  }
}

// The parameter is the name of an example folder that holds the settings, the input and the
// expected results.
class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, ConvertsAsExpected) {
  const fs::path folder = fs::path(VIVIVAV_TEST_DATA) / "output" / "golden" / GetParam();
  test::TempDir out;
  Session session;
  std::vector<std::string> warnings;
  session.settings = LoadSettings((folder / "ini").string(), warnings);
  // A set file name is moved into the temporary folder, so that a run leaves nothing elsewhere; an
  // empty name stays empty.
  if (!session.settings.AnalysisFile.empty()) session.settings.AnalysisFile = out.file(session.settings.AnalysisFile);
  RecordingHost host;
  Conversion conv(session, host);
  for (const auto& line : LinesOf(test::ReadFile((folder / "in.mml").string()))) AddTrackLine(conv, line);

  // The effects stage works on the tracks as the analysis stage leaves them, so the order is
  // fixed, and the output lines are built last.
  AnalysisStage(conv);
  EffectsStage(conv);

  EXPECT_EQ(BuildOutputLines(conv), LinesOf(test::ReadFile((folder / "expected.mml").string())));
  // This file is optional. Each line in it must be among the messages, but further messages do not
  // fail the test.
  if (fs::exists(folder / "expected_messages.txt")) {
    const auto& got = conv.errors.Items();
    for (const auto& m : LinesOf(test::ReadFile((folder / "expected_messages.txt").string())))
      EXPECT_NE(std::find(got.begin(), got.end(), m), got.end()) << m;
  }
  if (fs::exists(folder / "expected_files")) {
    for (const auto& f : fs::directory_iterator(folder / "expected_files")) {
      const std::string name = f.path().filename().string();
      // Only the written file passes through Lf, so the expected file has to be stored with the
      // line ends that Lf produces.
      EXPECT_EQ(test::Lf(test::ReadFile(out.file(name))), test::ReadFile(f.path().string())) << name;
    }
  }
}

// A new example runs only once its folder name is listed here.
INSTANTIATE_TEST_SUITE_P(Examples, Golden,
                         ::testing::Values("compile_first_event_state", "compile_numbered_note_default",
                                           "compile_paren_brace_length", "len_tuplet_percent",
                                           "sep_nested_loop_timing"));

}  // namespace
}  // namespace vivivav
