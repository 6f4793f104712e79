// --watch through the real binary: it converts again after a change and ends cleanly on a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
  bool WaitFor(const std::function<bool(const std::string&)>& done) const {
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
      if (done(Log())) return true;
      std::this_thread::sleep_for(10ms);
    }
    return done(Log());
  }
  bool WaitForLines(const std::string& part, size_t n) const {
    return WaitFor([&](const std::string& log) { return Count(log, part) >= n; });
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

}  // namespace
}  // namespace vivivav
