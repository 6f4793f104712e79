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

// Checks the parser by calling it directly, then the same rules through the binary with its status
// and error text. The rows need no files on disk. They fix that "--" ends the options, that words
// after OUT are ignored, that --make takes every word behind it, even "--x", and that --version
// wins over a bad option following it. A row with a bad action expects its paths to stay empty.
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
      {{"--ini", "s.ini", "--set", "iMeas=2", "a", "b"}, CliAction::Convert, "a", "b", {}},
      {{"--set=Delay=1", "--watch", "a", "b"}, CliAction::Watch, "a", "b", {}},
      {{"--ini=s.ini", "--settings"}, CliAction::ShowSettings, "", "", {}},
      {{"--set", "iLine=1"}, CliAction::Window, "", "", {}},
  };
  for (const auto& c : cases) {
    CliRequest r = ParseCommandLine(c.args);
    // The first two words name the row in a failure; the checks for size keep a shorter row from
    // being read past its end.
    std::string label = c.args.empty() ? "" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(r.action, c.action) << label;
    EXPECT_EQ(r.InPath, c.in) << label;
    EXPECT_EQ(r.OutPath, c.out) << label;
    EXPECT_EQ(r.makeFiles, c.makeFiles) << label;
  }
}

TEST(Options, IniAndSetGoWithEveryAction) {
  // Both spellings, with a blank and with "=", are mixed here. They stand before --make, which
  // would take them as file names.
  CliRequest r = ParseCommandLine({"--set", "imeas=2", "--ini", " s.ini ", "--set=Delay=1", "--make", "a.mml"});
  EXPECT_EQ(r.action, CliAction::Make);
  EXPECT_EQ(r.settings.iniFile, " s.ini ");  // a file name, taken as given
  // The lines below index into the list, so a wrong size has to stop the test.
  ASSERT_EQ(r.settings.overrides.size(), 2u);
  // The key was typed as "imeas" and is found without regard to case; the override keeps an index
  // into SettingKeys, where the spelling is "iMeas".
  EXPECT_STREQ(SettingKeys[r.settings.overrides[0].index].key, "iMeas");
  // Overrides stay in the order given, so the second is Delay=1, with its value kept as text.
  EXPECT_EQ(r.settings.overrides[1].value, "1");
  EXPECT_EQ(ParseCommandLine({"--set", "CompileTrack=A"}).settings.overrides.size(), 1u);  // the window's too
}

TEST(Options, OneExistingFileGoesToTheWindowsList) {
  TempDir dir;
  WriteFile(dir.file("song one.mml"), "#x\n");
  EXPECT_EQ(ParseCommandLine({dir.file("song one.mml")}).windowFiles,
            std::vector<std::string>{dir.file("song one.mml")});
  CliRequest missing = ParseCommandLine({dir.file("nothing.mml")});
  // A name that does not exist is no usage error: the window still opens, only with an empty list.
  EXPECT_EQ(missing.action, CliAction::Window);
  EXPECT_TRUE(missing.windowFiles.empty());
  EXPECT_TRUE(ParseCommandLine({dir.path().string()}).windowFiles.empty());  // a directory is no file
}

TEST(Options, PathsWithBlanksAndExtraWordsConvert) {
  TempDir dir;
  WriteFile(dir.file("my song.mml"), "#Title blank\n");
  // The output directory is made beforehand, since the conversion is given only a path inside it.
  std::filesystem::create_directory(dir.path() / "out dir");
  // Each name is one word of the command line, so its blanks must not split it.
  auto r = RunVivivav({"my song.mml", "out dir/new song.mml", "c.mml"}, dir.path().string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir.file("out dir/new song.mml")), "#Title blank\r\n");
  // The third word is ignored and must not be taken for another output.
  EXPECT_FALSE(FileExists(dir.file("c.mml")));
}

TEST(Options, HelpListsEveryOptionAndMistakesGetOneLineAndTwo) {
  TempDir dir;
  auto help = RunVivivav({"--help"}, dir.path().string());
  EXPECT_EQ(help.status, 0);
  // The blank in "-- " makes it match the bare "--", not the start of a longer option.
  for (const char* option : {"--watch", "--make", "--help", "--version", "-- ", "--ini", "--set", "--settings"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--frobnicate", "a", "b"}, "unknown option --frobnicate"},
      {{"--watch", "a.mml"}, "--watch needs IN and OUT"},
      {{"--watch", "a.mml", "-"}, "not standard input or output"},
      {{"--make"}, "--make needs at least one file"},
      {{"--ini"}, "--ini needs a file"},
      {{"--ini=", "a", "b"}, "--ini needs a file"},
      {{"--ini", "a.ini", "--ini", "b.ini", "a", "b"}, "--ini given twice"},
      {{"--set"}, "--set needs KEY=VALUE"},
      {{"--set", "Tempo=1", "a", "b"}, "unknown key; the keys are Delay, iMeas,"},
      {{"--set=iMeas=99999", "a", "b"}, "outside -32768...32767"},
      {{"--settings", "a.mml"}, "--settings takes no file names"},
      {{"--settings", "--make", "a.mml"}, "do not go together"},
  };
  // The files named in these rows do not exist, yet the complaint must be about the command line.
  // "--ini=" counts as having no file, and in "--set=iMeas=99999" the value starts after the
  // second "=", where 99999 is above 32767.
  for (const auto& c : cases) {
    auto r = RunVivivav(c.args, dir.path().string());
    // Status 2 is for a wrong command line; a run that fails later ends with 1.
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // One line break in all: the message is a single line, with no help text behind it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

}  // namespace
}  // namespace vivivav
