// --ini, --set and --settings through the real binary, and the per-user file.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace vivivav {
namespace {

using test::FileExists;
using test::ReadFile;
using test::RunVivivav;
using test::TempDir;
using test::WriteFile;

// The tests below run this song with settings from --ini, --set, VIVIVAV_INI or the per-user file
// and read the chosen source from the output or from --settings. Track B stands between two lines
// of A. With CompileTrack=B its "efg" comes out as "o4e4fg", so the output shows whether that
// setting was in force.
constexpr const char* kSong = "#Title x\n@EP0 = {1 2}\nA cde\nB efg\nA fga\n";
constexpr const char* kSettings = "[Out]\r\niLine=0\r\nCompileTrack= B \r\n";

TEST(SettingsOptions, SetOverridesTheFileForThisRunOnly) {
  TempDir dir;
  WriteFile(dir.file("song.mml"), kSong);
  WriteFile(dir.file("s.ini"), kSettings);
  // The key is in capitals to show that case does not matter; its 1 has to win over the file's
  // iLine=0.
  auto r = RunVivivav({"--ini", "s.ini", "--set", "ILINE=1", "song.mml", "out.mml"}, dir.path().string());
  ASSERT_EQ(r.status, 0) << r.err;
  // iLine from --set, CompileTrack from the file (track B rebuilt).
  EXPECT_EQ(ReadFile(dir.file("out.mml")),
            "#Title x\r\n\r\n@EP0 = { 1 2 }\r\nA cde\r\nB o4e4fg\r\n\r\nA fga\r\n\r\n\r\n");
  // The override must not be written back into the file.
  EXPECT_EQ(ReadFile(dir.file("s.ini")), kSettings);
}

TEST(SettingsOptions, SettingsPrintsEachValueAndWhereItCameFrom) {
  TempDir dir;
  WriteFile(dir.file("s.ini"), kSettings);
  const std::string ini = dir.file("s.ini");
  auto r = RunVivivav({"--ini", ini, "--set", "delay=1", "--settings"}, dir.path().string());
  ASSERT_EQ(r.status, 0) << r.err;
  // The source starts after 24 characters: "Delay=1" gets 17 blanks and "CompileTrack=B" gets 10.
  // It is --set, the file with its line, or default. The key typed as "delay" is printed in its
  // listed spelling.
  EXPECT_EQ(r.out, "settings file: " + ini +
                       " (--ini)\n"
                       "Delay=1                 --set\n"
                       "iMeas=4                 default\n"
                       "iLine=0                 " +
                       ini +
                       ":2\n"
                       "Separate=0              default\n"
                       "CompileTrack=B          " +
                       ini +
                       ":3\n"
                       "Include=0               default\n"
                       "AnalysisFile=           default\n");
  EXPECT_EQ(r.err, "");
}

TEST(SettingsOptions, IniNamingAMissingOrUnreadableFileStopsEveryUse) {
  TempDir dir;
  WriteFile(dir.file("song.mml"), kSong);
  // A directory exists but cannot be read as a file, which gives a different message from a
  // missing one.
  std::filesystem::create_directory(dir.path() / "folder.ini");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--ini", "typo.ini", "song.mml", "out.mml"}, "vivivav: error: 設定ファイルがありません: typo.ini\n"},
      {{"--ini", "typo.ini", "--settings"}, "vivivav: error: 設定ファイルがありません: typo.ini\n"},
      {{"--ini", "typo.ini", "--make", "song.mml"}, "vivivav: error: 設定ファイルがありません: typo.ini\n"},
      {{"--ini", "typo.ini", "--watch", "song.mml", "out.mml"}, "vivivav: error: 設定ファイルがありません: typo.ini\n"},
      {{"--ini", "folder.ini", "song.mml", "out.mml"},
       "vivivav: error: 設定ファイルを読めません: folder.ini (is a directory)\n"},
  };
  // The same mistake is tried with a conversion, --settings, --make and --watch; the watch too has
  // to end instead of waiting for changes.
  for (const auto& c : cases) {
    auto r = RunVivivav(c.args, dir.path().string());
    EXPECT_EQ(r.status, 1) << c.says;
    // Compared as a whole, so no second message may follow.
    EXPECT_EQ(r.err, c.says);
    EXPECT_FALSE(FileExists(dir.file("out.mml"))) << c.says;
  }
}

TEST(SettingsOptions, AnUnreadableFileFoundByLookupIsNamedThenTheDefaults) {
  TempDir dir;
  WriteFile(dir.file("song.mml"), "A c\n");
  std::filesystem::create_directory(dir.path() / "folder.ini");
  // The same directory as an --ini file would stop the run. Found through the environment it only
  // costs a warning, and the status stays 0.
  auto r = RunVivivav({"song.mml", "out.mml"}, dir.path().string(), {{"VIVIVAV_INI", "folder.ini"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "vivivav: warning: 設定ファイルを読めません: folder.ini (is a directory); 既定値を使います\n");
  EXPECT_EQ(ReadFile(dir.file("out.mml")), "A c\r\n");
}

TEST(SettingsOptions, WithoutIniOrVivivavIniThePerUserFileIsRead) {
  TempDir dir;
  WriteFile(dir.file("song.mml"), kSong);
  std::filesystem::create_directories(dir.path() / "home/.config/vivivav");
  WriteFile(dir.file("home/.config/vivivav/vexacppp.ini"), "[Out]\niLine=1\n");
  // Empty variables count as not set, so the lookup goes on to .config under HOME. HOME points
  // into the test's directory, which keeps the real user's settings out.
  std::map<std::string, std::string> env{{"VIVIVAV_INI", ""}, {"HOME", dir.file("home")}, {"XDG_CONFIG_HOME", ""}};
  auto r = RunVivivav({"song.mml", "out.mml"}, dir.path().string(), env);
  ASSERT_EQ(r.status, 0) << r.err;
  // The blank lines come from iLine=1 in the per-user file; track B stays "efg" because that file
  // names no CompileTrack.
  EXPECT_EQ(ReadFile(dir.file("out.mml")), "#Title x\r\n\r\n@EP0 = { 1 2 }\r\nA cde\r\nB efg\r\n\r\nA fga\r\n\r\n\r\n");
  auto shown = RunVivivav({"--settings"}, dir.path().string(), env);
  // Only the first line is compared, as it alone names the file and how it was found.
  EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')),
            "settings file: " + dir.file("home/.config/vivivav/vexacppp.ini") + " (per-user)");
}

}  // namespace
}  // namespace vivivav
