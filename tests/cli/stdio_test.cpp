// "-" as IN reads standard input, "-" as OUT writes standard output: same bytes as the files.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vivivav {
namespace {

using test::FileExists;
using test::ReadFile;
using test::RunVivivav;
using test::TempDir;
using test::WriteFile;

// Feeds the binary through files and standard streams in a fresh folder per test and compares raw
// bytes. Line endings and encoding are therefore part of what is checked, with nothing evened out
// first. Failing runs are checked for exit status 1 and for leaving no output behind.
const char* const kSource = "#Title \xE3\x81\x82\n#Composer me\r\n";  // あ: UTF-8 stays UTF-8
// The source mixes LF and CRLF; both come out as CRLF, and the CR already there is not doubled.
const char* const kOutput = "#Title \xE3\x81\x82\r\n#Composer me\r\n";

TEST(StandardStreams, RoundTripsGiveTheFileBytes) {
  TempDir dir;
  WriteFile(dir.file("in.mml"), kSource);
  auto toStdout = RunVivivav({"in.mml", "-"}, dir.path().string());
  EXPECT_EQ(toStdout.status, 0) << toStdout.err;
  EXPECT_EQ(toStdout.out, kOutput);
  // Had "-" been taken as a file name, the run would have left a file called that in its working
  // directory.
  EXPECT_FALSE(FileExists(dir.file("-")));

  auto fromStdin = RunVivivav({"-", "out.mml"}, dir.path().string(), {}, kSource);
  EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
  EXPECT_EQ(ReadFile(dir.file("out.mml")), kOutput);

  auto both = RunVivivav({"-", "-"}, dir.path().string(), {}, kSource);
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out, kOutput);
}

TEST(StandardStreams, Cp932InputComesOutInCp932) {
  TempDir dir;
  // The byte 0x82 cannot start a UTF-8 sequence, so this input is not valid UTF-8 and has to be
  // read as CP932.
  auto r = RunVivivav({"-", "-"}, dir.path().string(), {}, "#Title \x82\xA0\n");  // あ in CP932
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "#Title \x82\xA0\r\n");
}

TEST(StandardStreams, AFailureWritesNothingToStandardOutput) {
  TempDir dir;
  auto r = RunVivivav({"missing.mml", "-"}, dir.path().string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("missing.mml"), std::string::npos);
  // Undecodable bytes on standard input: named, nothing written.
  auto bad = RunVivivav({"-", "out.mml"}, dir.path().string(), {}, "\x80\xFF\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_FALSE(FileExists(dir.file("out.mml")));
}

TEST(StandardStreams, IncludesFromStandardInputResolveAgainstTheCurrentDirectory) {
  TempDir dir;
  WriteFile(dir.file("part.mml"), "#Composer included\n");
  WriteFile(dir.file("s.ini"), "[Out]\nInclude=1\n");
  // Standard input has no folder of its own; part.mml is found because the run's working directory
  // is the test folder.
  auto r = RunVivivav({"-", "-"}, dir.path().string(), {{"VIVIVAV_INI", dir.file("s.ini")}},
                      "#Title x\n#INCLUDE \"part.mml\"\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "#Title x\r\n#Composer included\r\n");
}

}  // namespace
}  // namespace vivivav
