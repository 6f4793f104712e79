// Whole conversions of small sources through the binary: comments, includes, macros, tracks,
// labels and jumps, key markers. Later stages leave the track lines as stage 1 made them.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace vivivav {
namespace {

using test::Lf;
using test::ReadFile;
using test::RunVivivav;
using test::TempDir;
using test::WriteFile;

// Runs the real binary on small sources and compares the whole output text with the one spelled
// out in each test. Convert writes the settings, converts inside the test's own folder and returns
// exit status, messages and output together. Sources and included files must be in place before it
// is called, since it writes only the settings.
struct Converted {
  test::RunResult result;
  std::string output;
};

Converted Convert(TempDir& dir, const std::string& ini, const std::string& in = "in.mml") {
  WriteFile(dir.file("settings.ini"), ini);
  Converted run;
  run.result = RunVivivav({in, "out.mml"}, dir.path().string(), {{"VIVIVAV_INI", dir.file("settings.ini")}});
  // The program ends lines with CRLF; evening them out lets the expected texts below use a bare
  // LF.
  run.output = Lf(ReadFile(dir.file("out.mml")));
  return run;
}

TEST(SourceConversion, EveryStageOneFeatureTogether) {
  TempDir dir;
  WriteFile(dir.file("in.mml"),
            "#title demo ; the header stays\r\n"
            "$X c8d8 ; a riff\r\n"
            "$riff e4\tf4\r\n"
            "AB @_f+ X f$riff\r\n"
            "B @LABEL1 g\r\n"
            "B a@JUMP1 dropped\r\n"
            "/* a comment over\r\n"
            "   three lines */ C c\r\n"
            "#include \"sub.mml\"\r\n"
            "C f /* one */ f /* two */ f\r\n");
  WriteFile(dir.file("sub.mml"), "c g\n\n#pcm 1\n");
  Converted run = Convert(dir, "[Out]\nInclude=1\n");
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.result.err, "");
  // The jump back to LABEL1 resumes on the line after the label and is taken once, so g comes out
  // once and a twice. The key marker also reaches notes from macros: f4 in riff becomes f+4. The
  // space left behind by the block comment keeps " C c" from counting as a track line, so it lands
  // among the headers.
  EXPECT_EQ(run.output,
            "#title demo \n"
            " C c\n"
            "#pcm 1\n"
            "A  c8d8 f+e4 f+4 \n"
            "B  c8d8 f+e4 f+4 \n"
            "B  g\n"
            "B a\n"
            "B a\n"
            "c g\n"
            "C f  f  f\n");  // the included "c" is a track of its own, written first
}

TEST(SourceConversion, IncludeOffMarkerCaseAndForwardJump) {
  TempDir dir;
  WriteFile(dir.file("in.mml"),
            "#INCLUDE sub.mml\n"
            "a @_C+ c@JUMP3\n"
            "a d @_c- c\n"
            "a @LABEL3 e\n"
            "a c% c-\n"
            "b @label0\n"
            "b c d@jump0\n");
  // With Include=0 the #INCLUDE line passes through as text, so sub.mml need not exist.
  Converted run = Convert(dir, "[Out]\nInclude=0\n");
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.output,
            "#INCLUDE sub.mml\n"
            "a  c+\n"
            "a c c-\n"  // the jump skipped the flat marker and the text after the label
            "b c d\n"
            "b c d\n");
}

TEST(SourceConversion, BrokenIncludesAndRefusedMacrosAreReportedAndTheRestKept) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "song");
  WriteFile(dir.file("song/in.mml"),
            "$L c\n"
            "#INCLUDE phrase.mml\n"
            "#INCLUDE missing.mml\n"
            "A L c\n");
  // Lies beside in.mml, not in the working directory, and includes itself to form the cycle.
  WriteFile(dir.file("song/phrase.mml"), "A d\n#INCLUDE phrase.mml\n");
  Converted run = Convert(dir, "[Out]\nInclude=1\n", "song/in.mml");
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  // Refusing macro L leaves the L in the track text unexpanded.
  EXPECT_EQ(run.output, "A d\nA L c\n");
  const std::string& err = run.result.err;
  EXPECT_NE(err.find("L,D,Kはvexaで使うから1文字マクロはやめて！！"), std::string::npos) << err;
  EXPECT_NE(err.find("#INCLUDEが循環しています: phrase.mml"), std::string::npos) << err;
  EXPECT_NE(err.find("#INCLUDEのファイルを開けません: missing.mml ("), std::string::npos) << err;
  EXPECT_NE(err.find("song/missing.mml)"), std::string::npos) << err;
}

}  // namespace
}  // namespace vivivav
