/*
 * Exercises the INI reader and writer, the settings loaded from and saved through them, the
 * KEY=VALUE overrides and developer mode. Tests that touch files work in a temporary directory of
 * their own, write exact bytes and compare what comes back, so line ends and blanks count. The
 * last tests stack the sources in order of rising priority: built-in defaults, the file, developer
 * mode, then overrides. A list of origins parallel to the keys tells which source supplied each
 * value.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ini_file.h"
#include "support/test_support.h"

namespace vivivav {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(IniFile, SectionsAndKeysIgnoreLetterCase) {
  TempDir dir;
  WriteFile(dir.file("s.ini"), "; comment\r\n[OUT]\r\nimeas =  6 \r\n[Step]\r\nDelay=1\r\n");
  EXPECT_EQ(IniRead(dir.file("s.ini"), "Out", "iMeas"), "6");
  EXPECT_EQ(IniRead(dir.file("s.ini"), "step", "DELAY"), "1");
  // Delay does exist in this file, but under [Step], so a lookup must stay inside the section it
  // names. A file that is absent reads the same way: no value.
  EXPECT_FALSE(IniRead(dir.file("s.ini"), "Out", "Delay").has_value());
  EXPECT_FALSE(IniRead(dir.file("none.ini"), "Out", "Delay").has_value());
}

TEST(IniFile, WriteReplacesInPlaceAndKeepsOtherLines) {
  TempDir dir;
  std::string path = dir.file("s.ini");
  WriteFile(path, "; mine\r\n[Out]\r\niMeas=4\r\nother=x\r\n\r\n[Debug]\r\n");
  std::string error;
  ASSERT_TRUE(IniWrite(path, "out", "IMEAS", "8", error)) << error;
  ASSERT_TRUE(IniWrite(path, "Out", "iLine", "2", error));
  ASSERT_TRUE(IniWrite(path, "Debug", "AnalysisFile", "dbg", error));
  ASSERT_TRUE(IniWrite(path, "Step", "Delay", "1", error));
  // The replaced key keeps the file's spelling, iMeas, although it was written as IMEAS. A new key
  // goes after the last key of its section and before the blank line that follows, so iLine lands
  // under other=x. A section not yet in the file, here [Step], is added at the end.
  EXPECT_EQ(
      ReadFile(path),
      "; mine\r\n[Out]\r\niMeas=8\r\nother=x\r\niLine=2\r\n\r\n[Debug]\r\nAnalysisFile=dbg\r\n[Step]\r\nDelay=1\r\n");
}

TEST(IniFile, ALineBreakInAValueNeverMakesAnotherKey) {
  TempDir dir;
  std::string path = dir.file("s.ini");
  std::string error;
  ASSERT_TRUE(IniWrite(path, "Out", "CompileTrack", "AB\r\nDelay=1\n[Step]", error));
  EXPECT_FALSE(IniRead(path, "Out", "Delay").has_value());
  EXPECT_FALSE(IniRead(path, "Step", "Delay").has_value());
  // Each line break character turns into one blank: CR LF after AB gives two, the lone LF before
  // [Step] gives one. The whole text therefore stays on the CompileTrack line.
  EXPECT_EQ(IniRead(path, "Out", "CompileTrack"), "AB  Delay=1 [Step]");
}

TEST(IniFile, WriteFailureIsReported) {
  TempDir dir;
  std::string error;
  // The directory "missing" is never created, and the writer does not make it.
  EXPECT_FALSE(IniWrite(dir.file("missing/s.ini"), "Out", "iMeas", "4", error));
  EXPECT_FALSE(error.empty());
}

TEST(LoadSettings, DefaultsWithoutAFile) {
  TempDir dir;
  std::vector<std::string> warnings;
  Settings s = LoadSettings(dir.file("none.ini"), warnings);
  EXPECT_EQ(s.Delay, 0);
  EXPECT_EQ(s.iMeas, 4);
  EXPECT_EQ(s.iLine, 0);
  EXPECT_EQ(s.Separate, 0);
  EXPECT_EQ(s.Include, 0);
  EXPECT_EQ(s.CompileTrack, "");
  EXPECT_EQ(s.AnalysisFile, "");
  // Having no file is a normal start, so it must not produce a warning.
  EXPECT_TRUE(warnings.empty());
}

// A number ends at the first character that cannot belong to an integer: 2.5 gives 2 and "1 and
// more" gives 1. Blanks around a text value are dropped.
TEST(LoadSettings, KeepsTheLeadingNumberAndTrimsTexts) {
  TempDir dir;
  std::string path = dir.file("s.ini");
  WriteFile(path,
            "[Step]\nDelay=-1\n[Out]\niMeas=  6\niLine=2.5\nSeparate=1 and more\nCompileTrack=  AB  \n"
            "Include=2\n[Debug]\nAnalysisFile= dbg \n");
  std::vector<std::string> warnings;
  Settings s = LoadSettings(path, warnings);
  EXPECT_EQ(s.Delay, -1);
  EXPECT_EQ(s.iMeas, 6);
  EXPECT_EQ(s.iLine, 2);
  EXPECT_EQ(s.Separate, 1);
  EXPECT_EQ(s.CompileTrack, "AB");
  EXPECT_EQ(s.Include, 2);
  EXPECT_EQ(s.AnalysisFile, "dbg");
}

TEST(LoadSettings, LongValuesKeep254Characters) {
  TempDir dir;
  std::string path = dir.file("s.ini");
  std::string longTrack;
  // The letters run A to Z over and over, so a value that lost its first character would not match
  // the expected prefix.
  for (int i = 0; i < 300; ++i) longTrack += static_cast<char>('A' + i % 26);
  WriteFile(path, "[Out]\nCompileTrack=" + longTrack + "\n");
  std::vector<std::string> warnings;
  EXPECT_EQ(LoadSettings(path, warnings).CompileTrack, longTrack.substr(0, 254));
}

TEST(LoadSettings, OutOfRangeNumberKeepsTheDefaultWithAMessage) {
  TempDir dir;
  std::string path = dir.file("s.ini");
  WriteFile(path, "[Out]\niMeas=99999\n");
  std::vector<std::string> warnings;
  // 99999 does not fit in 16 bits. The default 4 stays, not a clamped 32767 or a wrapped -31073.
  EXPECT_EQ(LoadSettings(path, warnings).iMeas, 4);
  // Stops the test here if the list is empty, because the next line reads warnings[0].
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("iMeas"), std::string::npos);
}

TEST(SaveSettings, WritesAllSevenKeysAndReadsBack) {
  TempDir dir;
  std::string path = dir.file("s.ini");
  WriteFile(path, "[Out]\niMeas=2\n");
  // Every value set below differs from its default, so a key that was not saved or not read back
  // shows up. iMeas also differs from the 2 already in the file, which proves the old line was
  // replaced.
  Settings s;
  s.Delay = 1;
  s.iMeas = 3;
  s.iLine = -2;
  s.Separate = 1;
  s.CompileTrack = "ABC";
  s.Include = 1;
  s.AnalysisFile = "dbg";
  std::string error;
  ASSERT_TRUE(SaveSettings(s, path, error)) << error;
  for (const auto& k : SettingKeys) EXPECT_TRUE(IniRead(path, k.section, k.key).has_value()) << k.key;
  std::vector<std::string> warnings;
  Settings back = LoadSettings(path, warnings);
  EXPECT_EQ(back.Delay, 1);
  EXPECT_EQ(back.iMeas, 3);
  EXPECT_EQ(back.iLine, -2);
  EXPECT_EQ(back.Separate, 1);
  EXPECT_EQ(back.CompileTrack, "ABC");
  EXPECT_EQ(back.Include, 1);
  EXPECT_EQ(back.AnalysisFile, "dbg");
}

TEST(SaveSettings, FailureNamesTheFile) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(SaveSettings(Settings{}, dir.file("missing/s.ini"), error));
  EXPECT_NE(error.find("missing/s.ini"), std::string::npos);
}

TEST(SettingOverride, ParseTable) {
  struct Case {
    const char* text;
    bool ok;
    const char* key;    // when ok
    const char* value;  // when ok: the value as the file would hold it; else a part of the error
  } cases[] = {
      {"imeas=6", true, "iMeas", "6"},
      {"COMPILETRACK=  AB  ", true, "CompileTrack", "AB"},
      {" Delay =-1", true, "Delay", "-1"},
      {"AnalysisFile=", true, "AnalysisFile", ""},
      {"Separate=1 and more", true, "Separate", "1 and more"},
      {"iLine=32767", true, "iLine", "32767"},
      {"iLine=32768", false, "", "outside -32768...32767"},
      {"Tempo=120", false, "",
       "unknown key; the keys are Delay, iMeas, iLine, Separate, CompileTrack, Include, "
       "AnalysisFile"},
      {"iMeas", false, "", "give KEY=VALUE"},
  };
  // For a refused row, value is a piece of the expected message and key is not looked at. The pair
  // 32767 and 32768 marks the upper edge of the accepted range.
  for (const auto& c : cases) {
    SettingOverride o;
    std::string error;
    // A wrong verdict ends the test, since the index in o means something only after a successful
    // parse. Note that "1 and more" is accepted and kept whole; cutting it to its leading number
    // is left to loading.
    ASSERT_EQ(ParseSettingOverride(c.text, o, error), c.ok) << c.text << ": " << error;
    if (c.ok) {
      EXPECT_STREQ(SettingKeys[o.index].key, c.key) << c.text;
      EXPECT_EQ(o.value, c.value) << c.text;
    } else {
      EXPECT_NE(error.find(c.value), std::string::npos) << error;
      EXPECT_NE(error.find(c.text), std::string::npos) << error;
    }
  }
}

TEST(LoadSettings, SetOverridesTheFileAndEachValueKnowsItsOrigin) {
  TempDir dir;
  std::string path = dir.file("s.ini");
  WriteFile(path, "[Out]\r\niMeas=6\r\n; note\r\nCompileTrack=AB\r\n[Step]\r\nDelay=0\r\n");
  SettingsRequest request{path, {}};
  for (const char* set : {"compiletrack=C", "Separate=1", "separate=0"}) {
    SettingOverride o;
    std::string error;
    ASSERT_TRUE(ParseSettingOverride(set, o, error)) << error;
    request.overrides.push_back(o);
  }
  LoadedSettings loaded = LoadSettings(request, false);
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  EXPECT_EQ(loaded.settings.iMeas, 6);
  EXPECT_EQ(loaded.settings.CompileTrack, "C");
  EXPECT_EQ(loaded.settings.Separate, 0);  // the last --set of a key wins
  EXPECT_EQ(loaded.origins,
            (std::vector<std::string>{path + ":6", path + ":2", "default", "--set", "--set", "default", "default"}));
  // Overrides apply to the loaded values only; the file keeps its bytes.
  EXPECT_EQ(ReadFile(path), "[Out]\r\niMeas=6\r\n; note\r\nCompileTrack=AB\r\n[Step]\r\nDelay=0\r\n");

  // Developer mode comes between the file and --set.
  LoadedSettings developer = LoadSettings(request, true);
  // Developer mode turns the file's Delay=0 into 1. It would also set Separate to 1, but the
  // override separate=0 is applied later and wins.
  EXPECT_EQ(developer.settings.Delay, 1);
  EXPECT_EQ(developer.settings.Separate, 0);
  EXPECT_EQ(developer.origins[0], "developer mode");
  EXPECT_EQ(developer.origins[3], "--set");
}

TEST(DeveloperMode, OverridesFourSettings) {
  Settings s;
  s.Delay = 0;
  s.iLine = 0;
  s.iMeas = 8;
  // Each of the four starts at a value other than the forced one, so every assignment is seen:
  // iMeas goes from 8 to 4, and Separate from its default 0 to 1.
  ApplyDeveloperOverrides(s);
  EXPECT_EQ(s.Delay, 1);
  EXPECT_EQ(s.iMeas, 4);
  EXPECT_EQ(s.iLine, 2);
  EXPECT_EQ(s.Separate, 1);
  ::setenv("VIVIVAV_DEVELOPER", "1", 1);
  EXPECT_TRUE(InDeveloperMode());
  ::setenv("VIVIVAV_DEVELOPER", "0", 1);
  // The variable's value counts, not just its presence, and it is read afresh on this second call.
  EXPECT_FALSE(InDeveloperMode());
  ::unsetenv("VIVIVAV_DEVELOPER");
}

}  // namespace
}  // namespace vivivav
