// A conversion killed at any moment never leaves a truncated output file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/test_support.h"

namespace vivivav {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Runs the converter over and over in a child process, signals it a little later each round, and
// checks what the output file then holds. The child enters the directory and becomes the binary;
// on failure it leaves through _exit, so it never runs the test program's own exit handlers. The
// caller owns the returned pid and has to reap it.
pid_t StartConversion(const std::string& dir) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    test::DefaultSignals();
    ::setenv("VIVIVAV_INI", "none.ini", 1);
    ::execl(VIVIVAV_BINARY, VIVIVAV_BINARY, "in.mml", "out.mml", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

size_t TemporaryFiles(const TempDir& dir) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    n += e.path().filename().string().find(".vivivav-") != std::string::npos;
  return n;
}

TEST(InterruptedWrite, OutputIsOldOrCompleteAndNoTemporaryStays) {
  TempDir dir;
  std::string source;
  // The large input stretches the run, so the delays below fall at different stages of it.
  for (int i = 0; i < 400000; ++i) source += "#header line " + std::to_string(i) + " with some text\n";
  WriteFile(dir.file("in.mml"), source);
  ASSERT_EQ(test::RunVivivav({"in.mml", "full.mml"}, dir.path().string()).status, 0);
  const std::string complete = ReadFile(dir.file("full.mml"));
  // The first run gave the reference text; this one is only timed.
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(test::RunVivivav({"in.mml", "timing.mml"}, dir.path().string()).status, 0);
  const auto runTime = std::chrono::steady_clock::now() - t0;

  for (int round = 0; round < 12; ++round) {
    WriteFile(dir.file("out.mml"), "old");
    pid_t pid = StartConversion(dir.path().string());
    // Round 0 signals at once, round 5 after half the measured time, round 11 after 1.1 times it,
    // when the conversion may already be done.
    std::this_thread::sleep_for(runTime * round / 10);
    // SIGKILL cannot be caught, so only the SIGTERM rounds can demand that the temporary file is
    // gone.
    int sig = round % 2 ? SIGKILL : SIGTERM;
    ::kill(pid, sig);
    // Reaped before the file is read, so nothing is still writing to it. The status is not
    // checked, since a round may end either way.
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::string out = ReadFile(dir.file("out.mml"));
    EXPECT_TRUE(out == "old" || out == complete) << "round " << round << ": " << out.size() << " bytes";
    if (sig == SIGTERM) {
      EXPECT_EQ(TemporaryFiles(dir), 0u) << "round " << round;
    }
    // What a SIGKILL round left is swept away here, or the next SIGTERM round would count it.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename().string().find(".vivivav-") != std::string::npos) std::filesystem::remove(e.path());
  }
}

}  // namespace
}  // namespace vivivav
