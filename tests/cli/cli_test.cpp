// The command line end to end through the built binary.
#include "app/cli.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/test_support.h"

namespace vivivav {
namespace {

using test::FileExists;
using test::ReadFile;
using test::RunVivivav;
using test::TempDir;
using test::WriteFile;

// Two file names are needed to convert. With fewer the window is asked for, and a third word is
// dropped without an error.
TEST(CommandLine, ParsesInAndOutAndIgnoresTheRest) {
  CliRequest r = ParseCommandLine({"a.mml", "b.mml", "c.mml"});
  EXPECT_EQ(r.action, CliAction::Convert);
  EXPECT_EQ(r.InPath, "a.mml");
  EXPECT_EQ(r.OutPath, "b.mml");
  EXPECT_EQ(ParseCommandLine({}).action, CliAction::Window);
  EXPECT_EQ(ParseCommandLine({"a.mml"}).action, CliAction::Window);
  EXPECT_EQ(ParseCommandLine({"--help", "a", "b"}).action, CliAction::Help);
  EXPECT_EQ(ParseCommandLine({"--frobnicate"}).action, CliAction::BadOption);
  // Only leading words are options: a file named like one is still a file.
  EXPECT_EQ(ParseCommandLine({"a", "--help"}).OutPath, "--help");
}

TEST(CommandLine, ConvertsAndWritesCrLf) {
  TempDir dir;
  WriteFile(dir.file("in.mml"), "#Title demo\n#Composer me\n");
  auto r = RunVivivav({"in.mml", "out.mml", "ignored.mml"}, dir.path().string());
  EXPECT_EQ(r.status, 0) << r.err;
  // The source has bare LF line ends, so the CR before each LF comes from the conversion.
  EXPECT_EQ(ReadFile(dir.file("out.mml")), "#Title demo\r\n#Composer me\r\n");
  EXPECT_FALSE(FileExists(dir.file("ignored.mml")));
}

// Each row fails for one reason: an absent input, a directory as input, an output directory that
// does not exist, an empty output name, or an output that is the input itself.
TEST(CommandLine, FailuresSayWhatAndWhereAndWriteNothing) {
  TempDir dir;
  WriteFile(dir.file("in.mml"), "#x\n");
  WriteFile(dir.file("old.mml"), "precious");
  struct Case {
    std::vector<std::string> args;
    const char* messagePart;
  } cases[] = {
      {{"missing.mml", "out.mml"}, "missing.mml"},    {{".", "out.mml"}, "directory"},
      {{"in.mml", "nodir/out.mml"}, "nodir/out.mml"}, {{"in.mml", ""}, "出力ファイル名"},
      {{"in.mml", "in.mml"}, "入力ファイルと同じ"},   {{"missing.mml", "old.mml"}, "missing.mml"},
  };
  for (const auto& c : cases) {
    auto r = RunVivivav(c.args, dir.path().string());
    EXPECT_EQ(r.status, 1) << c.messagePart;
    EXPECT_NE(r.err.find(c.messagePart), std::string::npos) << r.err;
    // Exactly one newline means the message is a single line, with no usage text after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // Checked after the loop, so these cover all the rows together: no output was created, an
  // existing output outlived a failed run, and the input survived being named as its own output.
  EXPECT_FALSE(FileExists(dir.file("out.mml")));
  EXPECT_EQ(ReadFile(dir.file("old.mml")), "precious");
  EXPECT_EQ(ReadFile(dir.file("in.mml")), "#x\n");
}

TEST(CommandLine, HelpVersionAndUsage) {
  TempDir dir;
  auto help = RunVivivav({"--help"}, dir.path().string());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: vivivav"), std::string::npos);
  // The usage fits a wide terminal without wrapping.
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 100u) << line;
  auto version = RunVivivav({"--version"}, dir.path().string());
  EXPECT_EQ(version.status, 0);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(version.out.rfind("vivivav ", 0), 0u);
  auto bad = RunVivivav({"--nope"}, dir.path().string());
  // A wrong command line ends with 2, which a script can tell from the 1 of a failed conversion.
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--nope"), std::string::npos);
  // No display: the usage and exit 2, never a window or a display error.
  auto none = RunVivivav({}, dir.path().string());
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("usage: vivivav"), std::string::npos);
#ifdef VIVIVAV_WINDOW_PROGRAM_BUILT
  // The usage appears whether or not the window's program ran, so this further message is what
  // shows that it was started.
  EXPECT_NE(none.err.find("no display for the window"), std::string::npos) << "the window's program did not start";
#endif
}

TEST(CommandLine, SettingOutOfRangeIsNamedAndTheConversionGoesOn) {
  TempDir dir;
  WriteFile(dir.file("in.mml"), "#x\n");
  WriteFile(dir.file("s.ini"), "[Out]\niLine=70000\n");
  auto r = RunVivivav({"in.mml", "out.mml"}, dir.path().string(), {{"VIVIVAV_INI", dir.file("s.ini")}});
  // 70000 is above the 32767 limit, yet a bad setting is only a warning: the status stays 0 and
  // the output is written.
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("iLine"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.file("out.mml")), "#x\r\n");
}

}  // namespace
}  // namespace vivivav
