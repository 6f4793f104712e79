// Which words are options, files and the window's list; the binary's answers to them.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/cli.h"
#include "support/test_support.h"

namespace vivivav {
namespace {

using test::FileExists;
using test::ReadFile;
using test::RunVivivav;
using test::TempDir;
using test::WriteFile;

TEST(Options, ParseTable) {
  struct Case {
    std::vector<std::string> args;
    CliAction action;
    std::string in, out;
    std::vector<std::string> makeFiles;
  } cases[] = {
      {{"a", "b", "c"}, CliAction::Convert, "a", "b", {}},
      {{"--", "--help", "b"}, CliAction::Convert, "--help", "b", {}},
      {{"-", "-"}, CliAction::Convert, "-", "-", {}},
      // Names are taken exactly as given: " in.mml " is a name with blanks in it.
      {{"--watch", " in.mml ", "out.mml", "more"}, CliAction::Watch, " in.mml ", "out.mml", {}},
      {{" a", "b "}, CliAction::Convert, " a", "b ", {}},
      {{"--watch", "in.mml"}, CliAction::BadUsage, "", "", {}},
      {{"--watch", "-", "out.mml"}, CliAction::BadUsage, "", "", {}},
      {{"--watch", "--make", "a", "b"}, CliAction::BadUsage, "", "", {}},
      {{"--make"}, CliAction::BadUsage, "", "", {}},
      {{"--make", "a.mml", " b c.mml ", "--x"}, CliAction::Make, "", "", {"a.mml", " b c.mml ", "--x"}},
      {{"--bogus", "a", "b"}, CliAction::BadOption, "", "", {}},
      {{"--version", "--bogus"}, CliAction::Version, "", "", {}},
  };
  for (const auto& c : cases) {
    CliRequest r = ParseCommandLine(c.args);
    std::string label = c.args.empty() ? "" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(r.action, c.action) << label;
    EXPECT_EQ(r.InPath, c.in) << label;
    EXPECT_EQ(r.OutPath, c.out) << label;
    EXPECT_EQ(r.makeFiles, c.makeFiles) << label;
  }
}

TEST(Options, OneExistingFileGoesToTheWindowsList) {
  TempDir dir;
  WriteFile(dir.file("song one.mml"), "#x\n");
  EXPECT_EQ(ParseCommandLine({dir.file("song one.mml")}).windowFiles,
            std::vector<std::string>{dir.file("song one.mml")});
  CliRequest missing = ParseCommandLine({dir.file("nothing.mml")});
  EXPECT_EQ(missing.action, CliAction::Window);
  EXPECT_TRUE(missing.windowFiles.empty());
  EXPECT_TRUE(ParseCommandLine({dir.path().string()}).windowFiles.empty());  // a directory is no file
}

TEST(Options, PathsWithBlanksAndExtraWordsConvert) {
  TempDir dir;
  WriteFile(dir.file("my song.mml"), "#Title blank\n");
  std::filesystem::create_directory(dir.path() / "out dir");
  auto r = RunVivivav({"my song.mml", "out dir/new song.mml", "c.mml"}, dir.path().string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir.file("out dir/new song.mml")), "#Title blank\r\n");
  EXPECT_FALSE(FileExists(dir.file("c.mml")));
}

TEST(Options, HelpListsEveryOptionAndMistakesGetOneLineAndTwo) {
  TempDir dir;
  auto help = RunVivivav({"--help"}, dir.path().string());
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--watch", "--make", "--help", "--version", "-- "})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--frobnicate", "a", "b"}, "unknown option --frobnicate"},
      {{"--watch", "a.mml"}, "--watch needs IN and OUT"},
      {{"--watch", "a.mml", "-"}, "not standard input or output"},
      {{"--make"}, "--make needs at least one file"},
  };
  for (const auto& c : cases) {
    auto r = RunVivivav(c.args, dir.path().string());
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

}  // namespace
}  // namespace vivivav
