// Which settings file a run reads, and what it does with one that cannot be read.
#include "app/settings_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/settings.h"
#include "platform/exe_path.h"
#include "platform/ini_file.h"
#include "support/test_support.h"

namespace vivivav {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Sets or clears an environment variable for one test and puts the old value back.
class EnvGuard {
 public:
  // Copies the old value before changing the variable, since the pointer from getenv may not
  // survive setenv. The name is kept as a pointer only, so it must outlive the guard, as a literal
  // does.
  EnvGuard(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  // An empty old_ means the variable was not set at all, so it is removed again instead of being
  // set to an empty text. As a destructor it also runs when a failed ASSERT leaves the test early.
  ~EnvGuard() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // A copy would put the old value back a second time, perhaps over that of a later guard.
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Each row takes away the winner of the row before, so the next place in the order has to show.
// The last row has no home either and falls back to the program's folder.
TEST(SettingsLocation, FirstMatchWins) {
  struct Case {
    const char* label;
    bool ini, env, beside, xdg;
    bool home = true;
    const char* expected;  // below the temporary directory
    SettingsOrigin origin;
  } cases[] = {
      {"--ini before everything", true, true, true, true, true, "given.ini", SettingsOrigin::IniOption},
      {"VIVIVAV_INI next", false, true, true, true, true, "env.ini", SettingsOrigin::Environment},
      {"a portable install", false, false, true, true, true, "bin/vexacppp.ini", SettingsOrigin::BesideExecutable},
      {"XDG_CONFIG_HOME", false, false, false, true, true, "xdg/vivivav/vexacppp.ini", SettingsOrigin::PerUser},
      {"~/.config by default", false, false, false, false, true, "home/.config/vivivav/vexacppp.ini",
       SettingsOrigin::PerUser},
      {"no per-user folder at all", false, false, false, false, false, "bin/vexacppp.ini",
       SettingsOrigin::BesideExecutable},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::create_directories(dir.path() / "bin");
    // The file beside the program is the only one created. The other places must be chosen by the
    // option or the variables alone, whether or not a file is there yet.
    if (c.beside) WriteFile(dir.file("bin/vexacppp.ini"), "");
    EnvGuard env("VIVIVAV_INI", c.env ? std::optional(dir.file("env.ini")) : std::nullopt);
    EnvGuard xdg("XDG_CONFIG_HOME", c.xdg ? std::optional(dir.file("xdg")) : std::nullopt);
    EnvGuard home("HOME", c.home ? std::optional(dir.file("home")) : std::nullopt);
    // An empty first argument stands for a run without --ini.
    SettingsLocation found = LocateSettingsFile(c.ini ? dir.file("given.ini") : "", dir.file("bin"));
    EXPECT_EQ(found.path, dir.file(c.expected)) << c.label;
    EXPECT_EQ(found.origin, c.origin) << c.label;
  }
}

// The window's program lies in a folder of its own when installed, yet looks for the settings
// beside the vivivav that the user runs.
TEST(SettingsLocation, TheWindowsProgramLooksBesideTheCommand) {
  struct Case {
    const char* label;
    const char* own;  // the window's program's folder, below the temporary directory
    std::vector<const char*> commands;
    const char* expected;
  } cases[] = {
      {"installed", "libexec/vivivav", {"bin/vivivav"}, "bin"},
      {"a build tree: vivivav beside it",
       "libexec/vivivav",
       {"libexec/vivivav/vivivav", "bin/vivivav"},
       "libexec/vivivav"},
      {"started alone, no vivivav anywhere", "libexec/vivivav", {}, "libexec/vivivav"},
  };
  // A VIVIVAV_INI from the caller's environment would win over the folder that this test is about.
  EnvGuard env("VIVIVAV_INI", std::nullopt);
  for (const auto& c : cases) {
    TempDir dir;
    // Resolves symbolic links in the temporary path, so that the comparison with the found folder
    // does not depend on how that path is spelled.
    const fs::path root = fs::canonical(dir.path());
    fs::create_directories(root / "bin");
    fs::create_directories(root / c.own);
    for (const char* command : c.commands) WriteFile((root / command).string(), "");
    // Only the expected folder gets a settings file; with the wrong folder, the second check below
    // would not find one beside the program.
    WriteFile((root / c.expected / "vexacppp.ini").string(), "");
    // From libexec/vivivav, "../../bin" leads to bin under the root. The second row has a vivivav
    // in both folders, and the one in the program's own folder wins.
    const std::string found = CommandDirectoryFrom((root / c.own).string(), "../../bin", "vivivav");
    EXPECT_EQ(found, (root / c.expected).string()) << c.label;
    EXPECT_EQ(LocateSettingsFile("", found).path, (root / c.expected / "vexacppp.ini").string()) << c.label;
  }
}

// Were the relative value used, the settings would depend on the folder a run is started from; the
// path has to come from HOME instead.
TEST(SettingsLocation, ARelativeXdgConfigHomeIsIgnored) {
  EnvGuard env("VIVIVAV_INI", std::nullopt);
  EnvGuard xdg("XDG_CONFIG_HOME", "relative/config");
  EnvGuard home("HOME", "/home/someone");
  EXPECT_EQ(PerUserSettingsFile(), "/home/someone/.config/vivivav/vexacppp.ini");
}

// Files that exist but cannot be read: a message naming the file, then the defaults; with
// --ini the run must not go on.
TEST(SettingsFile, UnreadableFilesAreNamedNeverSilent) {
  // The lambdas capture nothing, so they convert to plain function pointers. The rows that write a
  // file put iMeas=6 in it, which differs from the default 4 and would betray a partly read file.
  // The size row is 14 bytes over the limit: the two lines before the filler.
  struct Case {
    const char* label;
    void (*make)(const std::string& path);
    const char* reason;
  } cases[] = {
      {"a directory", [](const std::string& p) { fs::create_directory(p); }, "is a directory"},
      {"neither UTF-8 nor CP932", [](const std::string& p) { WriteFile(p, "[Out]\niMeas=6\x81\n"); },
       "neither UTF-8 nor CP932"},
      {"over the size limit",
       [](const std::string& p) { WriteFile(p, "[Out]\niMeas=6\n" + std::string(kMaxIniFileBytes, ';')); },
       "is larger than 1 MB"},
      {"no permission",
       [](const std::string& p) {
         // Written first, because mode 0 would keep this process from writing it.
         WriteFile(p, "[Out]\niMeas=6\n");
         ::chmod(p.c_str(), 0);
       },
       "Permission denied"},
  };
  for (const auto& c : cases) {
    if (std::string(c.label) == "no permission" && ::geteuid() == 0) continue;  // root reads anything
    TempDir dir;
    const std::string path = dir.file("vexacppp.ini");
    c.make(path);
    EnvGuard env("VIVIVAV_INI", path);
    // The request names no file, so the path comes from the variable; that makes the failure a
    // warning and leaves the run ok.
    LoadedSettings loaded = LoadSettings(SettingsRequest{}, false);
    EXPECT_TRUE(loaded.ok()) << c.label;
    EXPECT_EQ(loaded.settings.iMeas, 4) << c.label;
    ASSERT_EQ(loaded.warnings.size(), 1u) << c.label;
    const std::string& w = loaded.warnings[0].text;
    // rfind from position 0 compares the beginning only: the message must start with this text and
    // the path, with the reason following in brackets.
    EXPECT_EQ(w.rfind("設定ファイルを読めません: " + path + " (", 0), 0u) << w;
    EXPECT_NE(w.find(c.reason), std::string::npos) << w;

    // The same file, now named as --ini would name it: the warning turns into an error.
    LoadedSettings given = LoadSettings(SettingsRequest{path, {}}, false);
    EXPECT_FALSE(given.ok()) << c.label;
    EXPECT_NE(given.error.find(path), std::string::npos) << given.error;

    // Saving never replaces what could not be read.
    std::string error;
    // The settings to save are fine; what refuses them is the file already there, and the error
    // gives the same reason as loading did.
    EXPECT_FALSE(SaveSettings(Settings{}, path, error)) << c.label;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// A missing file named by the variable counts as not written yet and brings no warning, unlike the
// unreadable ones above.
TEST(SettingsFile, AMissingFileIsTheDefaultsUnlessIniNamedIt) {
  TempDir dir;
  EnvGuard env("VIVIVAV_INI", dir.file("none.ini"));
  LoadedSettings looked = LoadSettings(SettingsRequest{}, false);
  EXPECT_TRUE(looked.ok());
  EXPECT_TRUE(looked.warnings.empty());
  LoadedSettings given = LoadSettings(SettingsRequest{dir.file("typo.ini"), {}}, false);
  EXPECT_EQ(given.error, "設定ファイルがありません: " + dir.file("typo.ini"));
}

TEST(SettingsFile, ThePerUserFolderIsMadeOnSave) {
  TempDir dir;
  // Neither "config" nor "vivivav" exists yet, so saving has to make both levels. The origin
  // PerUser is what permits it.
  const SettingsLocation perUser{dir.file("config/vivivav/vexacppp.ini"), SettingsOrigin::PerUser};
  Settings s;
  s.iMeas = 7;
  std::string error;
  ASSERT_TRUE(SaveSettings(s, perUser, error)) << error;
  // Read back from the file itself, with a value other than the default, so that the write is
  // proved and not just the return value.
  EXPECT_EQ(IniRead(perUser.path, "Out", "iMeas"), "7");
  // A file the user named is not given folders it lacks: that is more likely a typo.
  EXPECT_FALSE(SaveSettings(s, SettingsLocation{dir.file("typo/s.ini"), SettingsOrigin::IniOption}, error));
  // Not even an empty folder may be left behind by the refused save.
  EXPECT_FALSE(fs::exists(dir.path() / "typo"));
  // A folder that cannot be made is named.
  WriteFile(dir.file("blocked"), "");
  // "blocked" is a plain file, so no folder can be made below it, although the origin would allow
  // one.
  EXPECT_FALSE(
      SaveSettings(s, SettingsLocation{dir.file("blocked/vivivav/vexacppp.ini"), SettingsOrigin::PerUser}, error));
  // The message begins with the folder that failed, not with the settings file inside it.
  EXPECT_EQ(error.rfind(dir.file("blocked/vivivav") + ": cannot make the folder", 0), 0u) << error;
}

}  // namespace
}  // namespace vivivav
