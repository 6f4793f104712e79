// --watch through the real binary: it converts again after a change and ends cleanly on a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/driver.h"
#include "support/test_support.h"

namespace vivivav {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using namespace std::chrono_literals;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// `vivivav --watch IN OUT` running in `dir`, its standard output collected in a file.
class Watcher {
 public:
  Watcher(const TempDir& dir, const std::string& in, const std::string& out, const std::string& ini = "",
          std::vector<std::string> options = {})
      : log_(dir.file(".watch.log")) {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      test::DefaultSignals();
      ::setenv("VIVIVAV_INI", ini.empty() ? dir.file(".no-settings.ini").c_str() : ini.c_str(), 1);
      ::unsetenv("VIVIVAV_DEVELOPER");
      std::string bin = VIVIVAV_BINARY;
      options.insert(options.end(), {"--watch", in, out});
      std::vector<char*> argv{bin.data()};
      for (auto& word : options) argv.push_back(word.data());
      argv.push_back(nullptr);
      ::execv(bin.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~Watcher() {
    if (pid_ > 0) Stop(SIGKILL);
  }

  std::string Log() const { return ReadFile(log_); }

  // Waits, for a few seconds at most, until `done` holds of the log.
  bool WaitFor(const std::function<bool(const std::string&)>& done, std::chrono::seconds timeout = 10s) const {
    for (auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;) {
      if (done(Log())) return true;
      std::this_thread::sleep_for(10ms);
    }
    return done(Log());
  }
  bool WaitForLines(const std::string& part, size_t n, std::chrono::seconds timeout = 10s) const {
    return WaitFor([&](const std::string& log) { return Count(log, part) >= n; }, timeout);
  }

  // Sends the signal and returns the exit status (128 + signal when it killed the process).
  int Stop(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  std::string log_;
  pid_t pid_ = -1;
};

// The rewrite is put in place the way editors save: written beside, then renamed over.
void SaveAs(const TempDir& dir, const std::string& name, const std::string& text) {
  WriteFile(dir.file(name + ".swp"), text);
  std::filesystem::rename(dir.file(name + ".swp"), dir.file(name));
}

TEST(Watch, ConvertsAgainAfterEveryChangeAndEndsCleanly) {
  TempDir dir;
  WriteFile(dir.file("in.mml"), "#Title one\n");
  Watcher w(dir, "in.mml", "out.mml");
  ASSERT_TRUE(w.WaitForLines("out.mml written (", 1)) << w.Log();
  EXPECT_EQ(ReadFile(dir.file("out.mml")), "#Title one\r\n");
  WriteFile(dir.file("in.mml"), "#Title two\n");  // written in place
  ASSERT_TRUE(w.WaitForLines("out.mml written (", 2)) << w.Log();
  EXPECT_EQ(ReadFile(dir.file("out.mml")), "#Title two\r\n");
  SaveAs(dir, "in.mml", "#Title three\n");
  ASSERT_TRUE(w.WaitForLines("out.mml written (", 3)) << w.Log();
  EXPECT_EQ(ReadFile(dir.file("out.mml")), "#Title three\r\n");
  EXPECT_EQ(w.Stop(SIGTERM), 0);
  std::string log = w.Log();
  EXPECT_EQ(Count(log, "\n"), 3u) << log;  // one line per conversion, nothing else
  EXPECT_NE(log.find(" ms, 0 messages)"), std::string::npos) << log;
}

TEST(Watch, AFailureKeepsTheLastGoodOutputAndAGoneFileIsSaidOnce) {
  TempDir dir;
  WriteFile(dir.file("in.mml"), "#Title good\n");
  WriteFile(dir.file("s.ini"), "[Out]\niLine=0\n");
  Watcher w(dir, "in.mml", "out.mml", dir.file("s.ini"));
  ASSERT_TRUE(w.WaitForLines("out.mml written (", 1)) << w.Log();
  WriteFile(dir.file("in.mml"), "\x80\xFF\n");  // neither UTF-8 nor CP932: cannot be read
  ASSERT_TRUE(w.WaitForLines("out.mml not written: in.mml: ", 1)) << w.Log();
  EXPECT_EQ(ReadFile(dir.file("out.mml")), "#Title good\r\n");

  std::filesystem::remove(dir.file("in.mml"));
  ASSERT_TRUE(w.WaitForLines("in.mml is gone; waiting for it to come back", 1)) << w.Log();
  WriteFile(dir.file("s.ini"), "[Out]\niLine=1\n");  // wakes the watch while IN is still gone
  std::this_thread::sleep_for(200ms);
  WriteFile(dir.file("in.mml"), "#Title back\n");
  ASSERT_TRUE(w.WaitForLines("out.mml written (", 2)) << w.Log();
  // A fresh run: the settings changed meanwhile are read (iLine 1 ends the block with an empty line).
  EXPECT_EQ(ReadFile(dir.file("out.mml")), "#Title back\r\n\r\n");
  EXPECT_EQ(w.Stop(SIGINT), 0);
  EXPECT_EQ(Count(w.Log(), "is gone"), 1u) << w.Log();
}

TEST(Watch, TheSettingsFileOfIniIsTheOneWatchedAndSetHoldsEveryRound) {
  TempDir dir;
  WriteFile(dir.file("in.mml"), "A c\nB d\n");
  WriteFile(dir.file("chosen.ini"), "[Out]\niLine=0\n");
  Watcher w(dir, "in.mml", "out.mml", dir.file("env.ini"), {"--ini", "chosen.ini", "--set", "CompileTrack=B"});
  ASSERT_TRUE(w.WaitForLines("out.mml written (", 1)) << w.Log();
  EXPECT_EQ(ReadFile(dir.file("out.mml")), "A c\r\nB o4d4\r\n");
  SaveAs(dir, "chosen.ini", "[Out]\niLine=1\n");
  ASSERT_TRUE(w.WaitForLines("out.mml written (", 2)) << w.Log();
  EXPECT_EQ(ReadFile(dir.file("out.mml")), "A c\r\nB o4d4\r\n\r\n\r\n");
  EXPECT_EQ(w.Stop(SIGTERM), 0);
}

// Whether the loader tells which files it read; the watch follows those.
TEST(Watch, AChangedIncludeConvertsAgain) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "parts");
  WriteFile(dir.file("parts/p.mml"), "#Composer first\n");
  WriteFile(dir.file("in.mml"), "#INCLUDE \"parts/p.mml\"\n");
  WriteFile(dir.file("s.ini"), "[Out]\nInclude=1\n");
  Watcher w(dir, "in.mml", "out.mml", dir.file("s.ini"));
  ASSERT_TRUE(w.WaitForLines("out.mml written (", 1)) << w.Log();
  SaveAs(dir, "parts/p.mml", "#Composer second\n");
  ASSERT_TRUE(w.WaitForLines("out.mml written (", 2)) << w.Log();
  EXPECT_EQ(ReadFile(dir.file("out.mml")), "#Composer second\r\n");
  EXPECT_EQ(w.Stop(SIGTERM), 0);
}

// An include that cannot be read is followed all the same: the round after it is put right
// converts it.
TEST(Watch, AMissingOrUnreadableIncludeIsWatchedUntilItIsRight) {
  struct Case {
    const char* name;
    const char* include;
    const char* before;  // nullptr: missing
  } cases[] = {
      {"missing", "p.mml", nullptr},
      {"missing with its folder", "parts/p.mml", nullptr},
      {"neither UTF-8 nor CP932", "p.mml", "\x80\xFF\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.before) WriteFile(dir.file(c.include), c.before);
    WriteFile(dir.file("in.mml"), std::string("#INCLUDE \"") + c.include + "\"\n#Title t\n");
    WriteFile(dir.file("s.ini"), "[Out]\nInclude=1\n");
    Watcher w(dir, "in.mml", "out.mml", dir.file("s.ini"));
    ASSERT_TRUE(w.WaitForLines(" 1 message): in.mml:1:1: warning: #INCLUDEのファイルを開けません", 1)) << c.name << ": " << w.Log();
    std::filesystem::create_directories(std::filesystem::path(dir.file(c.include)).parent_path());
    WriteFile(dir.file(c.include), "#Composer here\n");
    ASSERT_TRUE(w.WaitForLines("out.mml written (", 2)) << c.name << ": " << w.Log();
    EXPECT_EQ(ReadFile(dir.file("out.mml")), "#Composer here\r\n#Title t\r\n") << c.name;
    EXPECT_EQ(w.Stop(SIGTERM), 0);
  }
}

// One thread and a song that takes a while after its includes are read: the edit lands while
// the conversion still runs. The include lies in a folder nothing else is watched in.
TEST(Watch, AnIncludeAddedByAnEditIsFollowedFromTheMomentItIsRead) {
  TempDir dir;
  WriteFile(dir.file("in.mml"), "#Title t\n");
  std::filesystem::create_directory(dir.path() / "parts");
  WriteFile(dir.file("parts/p.mml"), "#Composer first\n");
  WriteFile(dir.file("s.ini"),
            "[Out]\nInclude=1\nCompileTrack=ABCDEFGH\nSeparate=1\n[Step]\nDelay=1\n[Debug]\nAnalysisFile=dbg\n");
  ::setenv("VIVIVAV_THREADS", "1", 1);
  Watcher w(dir, "in.mml", "out.mml", dir.file("s.ini"));
  ::unsetenv("VIVIVAV_THREADS");
  ASSERT_TRUE(w.WaitForLines("out.mml written (", 1)) << w.Log();
  std::string song = "#INCLUDE \"parts/p.mml\"\n";
  for (char track : std::string("ABCDEFGH"))
    for (int i = 0; i < 6000; ++i) song += std::string(1, track) + " o4l8 cdefgab>c<bagfedc c4&c8 d4*e4 cdefgab\n";
  SaveAs(dir, "in.mml", song);
  // The first analysis file is written once every include has been read.
  // Each round of this song takes seconds under the sanitizers.
  ASSERT_TRUE(w.WaitFor([&](const std::string&) { return test::FileExists(dir.file("dbgA.txt")); }, 60s)) << w.Log();
  SaveAs(dir, "parts/p.mml", "#Composer second\n");
  ASSERT_TRUE(w.WaitForLines("out.mml written (", 3, 120s)) << w.Log();
  EXPECT_EQ(ReadFile(dir.file("out.mml")).rfind("#Composer second\r\n", 0), 0u);
  EXPECT_EQ(w.Stop(SIGTERM), 0);
}

// Another file of the folder written all the while keeps inotify busy, so only the events of the
// watched names can start the round.
TEST(Watch, TheSameFolderUnderTwoPathsReactsToBoth) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "real");
  std::filesystem::create_directory_symlink("real", dir.path() / "link");
  WriteFile(dir.file("real/p.mml"), "#Composer p\n");
  WriteFile(dir.file("real/q.mml"), "#Title q\n");
  WriteFile(dir.file("in.mml"), "#INCLUDE \"link/p.mml\"\n#INCLUDE \"real/q.mml\"\n");
  WriteFile(dir.file("s.ini"), "[Out]\nInclude=1\n");
  Watcher w(dir, "in.mml", "out.mml", dir.file("s.ini"));
  ASSERT_TRUE(w.WaitForLines("out.mml written (", 1)) << w.Log();
  std::atomic<bool> busy{true};
  std::thread noise([&] {
    for (int i = 0; busy; ++i) {
      WriteFile(dir.file("real/other.log"), std::to_string(i));
      std::this_thread::sleep_for(100ms);
    }
  });
  SaveAs(dir, "link/p.mml", "#Composer p2\n");
  EXPECT_TRUE(w.WaitForLines("out.mml written (", 2)) << w.Log();
  SaveAs(dir, "real/q.mml", "#Title q2\n");
  EXPECT_TRUE(w.WaitForLines("out.mml written (", 3)) << w.Log();
  busy = false;
  noise.join();
  EXPECT_EQ(ReadFile(dir.file("out.mml")), "#Composer p2\r\n#Title q2\r\n");
  EXPECT_EQ(w.Stop(SIGTERM), 0);
}

// The writer stops half way for longer than a save takes; a half read would show as a comment
// left open.
TEST(Watch, AFileBeingWrittenIsReadOnceItsWriterIsDone) {
  struct Case {
    const char* name;
    bool existed;
  } cases[] = {{"new file", false}, {"rewritten in place", true}};
  for (const auto& c : cases) {
    TempDir dir;
    if (c.existed) WriteFile(dir.file("p.mml"), "#Composer old\n");
    WriteFile(dir.file("in.mml"), "#INCLUDE \"p.mml\"\n#Title t\n");
    WriteFile(dir.file("s.ini"), "[Out]\nInclude=1\n");
    Watcher w(dir, "in.mml", "out.mml", dir.file("s.ini"));
    ASSERT_TRUE(w.WaitForLines("out.mml written (", 1)) << c.name << ": " << w.Log();
    int fd = ::open(dir.file("p.mml").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "/* half", 7), 7);
    std::this_thread::sleep_for(400ms);
    ASSERT_EQ(::write(fd, " */\n#Composer whole\n", 20), 20);
    ::close(fd);
    ASSERT_TRUE(w.WaitFor([&](const std::string&) {
      return ReadFile(dir.file("out.mml")) == "#Composer whole\r\n#Title t\r\n";
    })) << c.name
        << ": " << w.Log();
    EXPECT_EQ(w.Log().find("コメントが閉じていません"), std::string::npos) << c.name << ": " << w.Log();
    EXPECT_EQ(w.Stop(SIGTERM), 0);
  }
}

}  // namespace
}  // namespace vivivav
