// Songs written for the downstream compiler, through the binary: its rules (letter case, "/"
// comments, its own "@" definitions, its own ties) decide what a conversion may change.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/test_support.h"

namespace vivivav {
namespace {

using test::Lf;
using test::ReadFile;
using test::RunVivivav;
using test::TempDir;
using test::WriteFile;

struct Song {
  const char* name;
  std::string source;
  std::string ini;
  std::string output;                        // LF line ends here
  std::string err;                           // the whole of standard error
  std::map<std::string, std::string> debug;  // every debug file written, with its text
};

const Song kSongs[] = {
    {"LowerCaseLettersAreTracksOfTheirOwn",
     "#EX-MMC5\nA o4 l4 c d\na o5 l4 e f\nABab t150\n",
     "[Out]\nCompileTrack=\n",
     "#EX-MMC5\nA o4 l4 c d\nA t150\na o5 l4 e f\na t150\nB t150\nb t150\n",
     "",
     {}},
    {"CompileTrackRebuildsOnlyTheTrackOfThatCase",
     "A o4 l4 c d\na o5 l4 e f\n",
     "[Out]\nCompileTrack=a\n",
     "A o4 l4 c d\na o4>l4ef\n",
     "",
     {}},
    {"SlashCommentIsNotMusicInARebuiltTrack",
     "#TITLE AC/DC\nA l8 o4 [ //Sn\nA c d e f]2\n",
     "[Out]\nCompileTrack=A\n",
     "#TITLE AC/DC\nA o4l8[cdef]2\n",
     "",
     {}},
    // The macro brings a "/" and cuts its line there; a jump behind a "/" is not taken, the one
    // before it is.
    {"SlashCommentCutsAfterMacrosAndHidesMarkers",
     "$C e / f\nA c C g\nA d @LABEL1 e\nA f / @JUMP1\nA g @JUMP1\n",
     "",
     "A c e\nA d \nA  e\nA f\nA g \nA f\nA g \n",
     "",
     {}},
    {"VolumeEnvelopeOfVrFollowsTheRenumbering",
     "@v5 = { 15 10 5 }\n@v7 = { 3 2 1 }\nA o4 l4 @v5 @vr7 c d @vr255 e\n",
     "[Out]\nCompileTrack=A\n",
     "@v0 = { 15 10 5 }\n@v1 = { 3 2 1 }\nA o4l4@v0@vr1cd@vr255e\n",
     "",
     {}},
    {"UnknownAtWordsAreNoTones",
     "@OP0 = { $02,$22,$03 }\n@WAVE2 = { 1 2 }\n@1 = { 7 }\nA @@1 c\n",
     "[Out]\nCompileTrack=A\n",
     "@OP0 = {$02 $22 $03 }\n@WAVE2 = {1 2 }\n@0 = { 7 }\nA o4@@0c4\n",
     "",
     {}},
    // The compiler joins "&" itself; a glide it cannot play still needs the track rebuilt.
    {"TiesOnATrackNotRebuiltAreNoAlarm",
     "A c4&c4 d4\nB c4*e4\n",
     "[Step]\nDelay=1\n",
     "@EP0 = { 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5 6 6 6 6 6 6 5 6 6 6 6 6 6 6 0 }\n"
     "A c4&c4 d4\nB c4*e4\n",
     "in.mml:2:5: warning: "
     "トラックBのポルタメント・タイ・エコーは出力に反映されません。CompileTrackにBを加えてください\n",
     {}},
    {"DebugFilesOfTracksThatDifferInCaseOnlyStayApart",
     "A c d\na e\nB f\nb g\nb a\n",
     "[Debug]\nAnalysisFile=ana\n",
     "A c d\na e\nB f\nb g\nb a\n",
     "",
     {{"anaA.txt", "c4\nd4\n"}, {"anaa_lower.txt", "e4\n"}, {"anaB.txt", "f4\n"}, {"anab_lower.txt", "g4\na4\n"}}},
    {"DebugFileOfTheUpperCaseSecondSaysSo",
     "a c\nA d\n",
     "[Debug]\nAnalysisFile=ana\n",
     "a c\nA d\n",
     "",
     {{"anaa.txt", "c4\n"}, {"anaA_upper.txt", "d4\n"}}},
};

void PrintTo(const Song& song, std::ostream* os) { *os << song.name; }

class CompilerRules : public ::testing::TestWithParam<Song> {};

TEST_P(CompilerRules, ConvertsAsTheCompilerReadsIt) {
  const Song& song = GetParam();
  TempDir dir;
  WriteFile(dir.file("in.mml"), song.source);
  WriteFile(dir.file("settings.ini"), song.ini);
  auto r = RunVivivav({"in.mml", "out.mml"}, dir.path().string(), {{"VIVIVAV_INI", dir.file("settings.ini")}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lf(ReadFile(dir.file("out.mml"))), song.output);
  EXPECT_EQ(r.err, song.err);
  std::map<std::string, std::string> debug;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().extension() == ".txt") debug[e.path().filename().string()] = Lf(ReadFile(e.path().string()));
  EXPECT_EQ(debug, song.debug);
}

INSTANTIATE_TEST_SUITE_P(Songs, CompilerRules, ::testing::ValuesIn(kSongs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vivivav
