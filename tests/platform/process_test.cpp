/*
 * Runs real shell commands through RunAndWait and checks what comes back: whether the program
 * started, its exit status and its captured output. RemoveFile is checked for a file that exists
 * and for one already gone.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/test_support.h"

namespace vivivav {
namespace {

TEST(RunAndWait, CapturesOutputAndExitStatusInTheGivenDirectory) {
  test::TempDir dir;
  test::WriteFile(dir.file("here.txt"), "");
  ProcessResult r =
      RunAndWait({"/bin/sh", "-c", "ls; echo oops >&2; exit 5"}, dir.path().string(), ProcessOutput::Capture, nullptr);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exitStatus, 5);
  // Standard output and standard error share one captured text, in the order they were written.
  EXPECT_EQ(r.output, "here.txt\noops\n");
}

TEST(RunAndWait, AProgramThatCannotStartSaysSo) {
  ProcessResult r = RunAndWait({"/no/such/program"}, "", ProcessOutput::Capture, nullptr);
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.error.find("/no/such/program"), std::string::npos) << r.error;
}

TEST(RunAndWait, EndsWithTheProgramEvenWhenItLeftAChildHoldingThePipe) {
  auto start = std::chrono::steady_clock::now();
  // The background sleep inherits the pipe, so waiting for its end of file would take three
  // seconds; the limit of two shows that the program's own exit ends the wait.
  ProcessResult r = RunAndWait({"/bin/sh", "-c", "sleep 3 & echo done"}, "", ProcessOutput::Capture, nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(r.output, "done\n");
}

TEST(RemoveFile, AFileAlreadyGoneCountsAsRemoved) {
  test::TempDir dir;
  test::WriteFile(dir.file("a"), "x");
  std::string error;
  EXPECT_TRUE(RemoveFile(dir.file("a"), error));
  EXPECT_FALSE(test::FileExists(dir.file("a")));
  EXPECT_TRUE(RemoveFile(dir.file("a"), error));
}

}  // namespace
}  // namespace vivivav
