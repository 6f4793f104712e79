// Signals and child processes through the real binary: ignored signals stay ignored, an interrupt
// of --make ends the whole batch and removes its file, an ignored SIGCHLD never hangs the wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "support/test_support.h"

namespace vivivav {
namespace {

using test::FileExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using namespace std::chrono_literals;

struct Launch {
  std::vector<std::string> args;
  std::vector<int> ignored;  // signals ignored from the start, as nohup or a shell's background job leave them
  bool ownGroup = false;     // a group of its own, as a shell's job; else it shares the test's
};

// vivivav started in `dir`, standard output and error in one log.
class Running {
 public:
  Running(const TempDir& dir, const Launch& launch) : log_(dir.file(".log")) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (launch.ownGroup) ::setpgid(0, 0);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    test::DefaultSignals();
    for (int sig : launch.ignored) ::signal(sig, SIG_IGN);
    ::setenv("VIVIVAV_INI", dir.file(".no-settings.ini").c_str(), 1);
    ::unsetenv("VIVIVAV_DEVELOPER");
    std::vector<std::string> words = launch.args;
    words.insert(words.begin(), VIVIVAV_BINARY);
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(VIVIVAV_BINARY, argv.data());
    ::_exit(127);
  }
  ~Running() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  std::string Log() const { return ReadFile(log_); }

  // The exit status (128 + signal when one ended it), or -1 when it is still running after 30 s.
  int Wait() {
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

 private:
  std::string log_;
  pid_t pid_ = -1;
};

bool Eventually(const std::function<bool()>& done) {
  for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// The state letter /proc gives (R, S, T, Z...), '?' when it tells none.
char ProcessState(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

// Gone, or a zombie that nobody reaps (a container's first process may not).
bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 || ProcessState(pid) == 'Z'; }

// Starts `launch` and sends it `sig` the moment a temporary file of a write appears in `dir`: a
// signal in the middle of writing the output. False when none appeared.
bool SignalDuringWrite(const TempDir& dir, std::optional<Running>& run, const Launch& launch, int sig) {
  int fd = ::inotify_init1(IN_CLOEXEC);
  ::inotify_add_watch(fd, dir.path().c_str(), IN_CREATE);
  run.emplace(dir, launch);
  bool sent = false;
  alignas(inotify_event) char buffer[4096];
  for (auto end = std::chrono::steady_clock::now() + 30s; !sent && std::chrono::steady_clock::now() < end;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    for (char* at = buffer; n > 0 && at < buffer + n;) {
      auto* e = reinterpret_cast<inotify_event*>(at);
      at += sizeof(inotify_event) + e->len;
      if (!sent && e->len > 0 && std::string(e->name).find(".vivivav-") != std::string::npos) {
        ::kill(run->pid(), sig);
        sent = true;
      }
    }
  }
  ::close(fd);
  return sent;
}

size_t TemporaryFiles(const TempDir& dir) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    n += e.path().filename().string().find(".vivivav-") != std::string::npos;
  return n;
}

TEST(Signals, ASignalDuringTheWriteNeverCostsTheOutput) {
  struct Case {
    const char* name;
    Launch launch;
    int sig;
    bool completes;  // the output is always written; else it may also stay as it was
  } cases[] = {
      {"nohup: an ignored hangup", {{"in.mml", "out.mml"}, {SIGHUP}, false}, SIGHUP, true},
      {"background job: an ignored interrupt", {{"in.mml", "out.mml"}, {SIGINT}, false}, SIGINT, true},
      {"--watch: an interrupt ends it", {{"--watch", "in.mml", "out.mml"}, {}, false}, SIGINT, false},
  };
  std::string source, complete;  // large enough that the write takes a moment
  for (int i = 0; i < 300000; ++i) {
    std::string line = "#header line " + std::to_string(i) + " with some text";
    source += line + "\n";
    complete += line + "\r\n";
  }
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir.file("in.mml"), source);
    WriteFile(dir.file("out.mml"), "old");
    std::optional<Running> run;
    EXPECT_TRUE(SignalDuringWrite(dir, run, c.launch, c.sig)) << c.name;
    EXPECT_EQ(run->Wait(), 0) << c.name << ": " << run->Log();
    std::string out = ReadFile(dir.file("out.mml"));
    EXPECT_TRUE(out == complete || (!c.completes && out == "old")) << c.name << ": " << out.size() << " bytes";
    std::string log = run->Log();
    EXPECT_EQ(log.find("cannot write"), std::string::npos) << c.name << ": " << log;
    EXPECT_EQ(log.find("No such file"), std::string::npos) << c.name << ": " << log;
    // The watch says what became of its round: written, or abandoned for the interrupt.
    if (!c.completes && out == "old") {
      EXPECT_NE(log.find("out.mml not written: interrupted"), std::string::npos) << log;
    }
    EXPECT_EQ(TemporaryFiles(dir), 0u) << c.name;
  }
}

// A batch that leaves a program running in the background and waits itself; both note their ids.
const char* const kLongBatch = "sleep 60 & echo $! > bg.pid\necho $$ > sh.pid\nsleep 60\n";

pid_t PidIn(const std::string& file) { return static_cast<pid_t>(std::atoi(ReadFile(file).c_str())); }

TEST(Signals, AnInterruptEndsTheWholeBatchAndRemovesItsFile) {
  struct Case {
    const char* name;
    bool ownGroup;
    bool toGroup;  // sent to vivivav's whole process group, as a terminal's Ctrl+C
    int sig;
  } cases[] = {
      {"SIGTERM, vivivav in its caller's group", false, false, SIGTERM},
      {"SIGINT, vivivav in its caller's group", false, false, SIGINT},
      {"SIGTERM to a shell's job", true, false, SIGTERM},
      {"Ctrl+C to a shell's job", true, true, SIGINT},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir.file("a.mml"), "#Title a\n");
    WriteFile(dir.file("mkmultinsf.bat"), kLongBatch);
    Running run(dir, {{"--make", "a.mml"}, {}, c.ownGroup});
    ASSERT_TRUE(Eventually([&] {
      return !ReadFile(dir.file("sh.pid")).empty() && !ReadFile(dir.file("bg.pid")).empty();
    })) << c.name
        << ": " << run.Log();
    pid_t sh = PidIn(dir.file("sh.pid")), bg = PidIn(dir.file("bg.pid"));
    ::kill(c.toGroup ? -run.pid() : run.pid(), c.sig);
    EXPECT_EQ(run.Wait(), 128 + c.sig) << c.name << ": " << run.Log();  // ended as the signal ends a program
    EXPECT_FALSE(FileExists(dir.file("tekito.bat"))) << c.name;
    EXPECT_NE(run.Log().find("中断しました"), std::string::npos) << c.name << ": " << run.Log();
    EXPECT_TRUE(Eventually([&] { return ProcessGone(sh) && ProcessGone(bg); })) << c.name;
  }
}

// A Ctrl+C to the job reaches the batch too, which may be gone before vivivav looks: vivivav is
// held stopped until the batch has ended, then gets the interrupt.
TEST(Signals, AnInterruptAsTheBatchEndsStillEndsWhatItLeftRunning) {
  for (bool ownGroup : {false, true}) {
    TempDir dir;
    WriteFile(dir.file("a.mml"), "#Title a\n");
    WriteFile(dir.file("mkmultinsf.bat"),
              "sleep 60 & echo $! > bg.pid\necho $$ > sh.pid\nwhile [ ! -e go ]; do sleep 0.05; done\n");
    Running run(dir, {{"--make", "a.mml"}, {}, ownGroup});
    ASSERT_TRUE(Eventually([&] {
      return !ReadFile(dir.file("sh.pid")).empty() && !ReadFile(dir.file("bg.pid")).empty();
    })) << run.Log();
    pid_t sh = PidIn(dir.file("sh.pid")), bg = PidIn(dir.file("bg.pid"));
    ::kill(run.pid(), SIGSTOP);
    ASSERT_TRUE(Eventually([&] { return ProcessState(run.pid()) == 'T'; }));
    WriteFile(dir.file("go"), "");
    EXPECT_TRUE(Eventually([&] { return ProcessState(sh) == 'Z'; }));  // ended, not yet waited for
    ::kill(run.pid(), SIGINT);
    ::kill(run.pid(), SIGCONT);
    EXPECT_EQ(run.Wait(), 128 + SIGINT) << "own group " << ownGroup << ": " << run.Log();
    EXPECT_NE(run.Log().find("中断しました"), std::string::npos) << run.Log();
    EXPECT_FALSE(FileExists(dir.file("tekito.bat")));
    EXPECT_TRUE(Eventually([&] { return ProcessGone(bg); })) << "own group " << ownGroup;
  }
}

TEST(Signals, AnIgnoredChildSignalNeverHangsTheBatchAndItsStatusCounts) {
  struct Case {
    const char* batch;
    int status;
    const char* says;
  } cases[] = {
      {"true %*\n", 0, ""},
      {"exit 3\n", 1, "終了コードは 3"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir.file("a.mml"), "#Title a\n");
    WriteFile(dir.file("mkmultinsf.bat"), c.batch);
    Running run(dir, {{"--make", "a.mml"}, {SIGCHLD}, false});
    EXPECT_EQ(run.Wait(), c.status) << c.batch << run.Log();
    EXPECT_NE(run.Log().find(c.says), std::string::npos) << run.Log();
    EXPECT_FALSE(FileExists(dir.file("tekito.bat")));
  }
}

// Whether a process named `name` runs in the terminal's foreground group, as /proc tells.
bool ForegroundRuns(int terminal, const std::string& name) {
  pid_t group = ::tcgetpgrp(terminal);
  if (group <= 0) return false;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::string stat = ReadFile((e.path() / "stat").string());
    size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || stat.compare(open + 1, close - open - 1, name) != 0)
      continue;
    int parent = 0, pgrp = 0;
    char state = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &parent, &pgrp) == 3 && pgrp == group) return true;
  }
  return false;
}

// At a terminal, called from a script (so vivivav does not lead its group): the batch gets the
// terminal, so it can read from it, and the Ctrl+C typed there ends the batch and vivivav.
TEST(Signals, AtATerminalTheBatchReadsItAndCtrlCEndsIt) {
  TempDir dir;
  WriteFile(dir.file("a.mml"), "#Title a\n");
  WriteFile(dir.file("mkmultinsf.bat"), "read line\necho \"got $line\" > got.txt\nsleep 60\n");
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    test::DefaultSignals();
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::setenv("VIVIVAV_INI", dir.file(".no-settings.ini").c_str(), 1);
    std::string script = std::string("'") + VIVIVAV_BINARY + "' --make a.mml; echo \"status=$?\"";
    ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string screen;
  auto readScreen = [&] {
    char buffer[4096];
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, 0) > 0) {
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      screen.append(buffer, static_cast<size_t>(n));
    }
  };
  ASSERT_EQ(::write(master, "hello\n", 6), 6);
  EXPECT_TRUE(Eventually([&] {
    readScreen();
    return ReadFile(dir.file("got.txt")) == "got hello\n";
  })) << screen;
  // Typed only once the batch's program runs: a shell that is still starting it holds a Ctrl+C
  // back until the program ends, which would be the shell's doing, not ours.
  EXPECT_TRUE(Eventually([&] {
    readScreen();
    return ForegroundRuns(master, "sleep");
  })) << screen;
  ASSERT_EQ(::write(master, "\x03", 1), 1);
  EXPECT_TRUE(Eventually([&] {
    readScreen();
    return screen.find("status=130") != std::string::npos;
  })) << screen;
  EXPECT_NE(screen.find("中断しました"), std::string::npos) << screen;
  EXPECT_FALSE(FileExists(dir.file("tekito.bat")));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(master);
}

}  // namespace
}  // namespace vivivav
