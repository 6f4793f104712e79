// The benchmark's song generator: deterministic, close to the size asked for, every extension
// present, and a source the conversion takes without a message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace vivivav {
namespace {

using test::ReadFile;
using test::RunVivivav;
using test::TempDir;
using test::WriteFile;

// Runs bench/make_song; the song is dir/name and its include file lies beside it.
void MakeSong(const std::string& dir, const std::string& name, const std::string& size, int seed,
              const std::string& extra = "") {
  // Single quotes keep blanks in the paths from splitting them in the shell. extra is left
  // unquoted so that it can carry several options.
  std::string cmd = "python3 '" + std::string(VIVIVAV_SOURCE_DIR) + "/bench/make_song' --size " + size + " --seed " +
                    std::to_string(seed) + " --out '" + dir + "/" + name + "' " + extra;
  // A failed ASSERT leaves only this helper, not the test that called it, which then goes on to
  // read files that may not be there.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

TEST(MakeSong, SameSeedGivesTheSameBytesAndAnotherSeedOthers) {
  // Two directories let both runs use the same file name, so nothing but the seed can make a
  // difference. The include file takes its name from the song: song.mml goes with song_inc.mml.
  TempDir a, b;
  MakeSong(a.path().string(), "song.mml", "20K", 7);
  MakeSong(b.path().string(), "song.mml", "20K", 7);
  EXPECT_EQ(ReadFile(a.file("song.mml")), ReadFile(b.file("song.mml")));
  EXPECT_EQ(ReadFile(a.file("song_inc.mml")), ReadFile(b.file("song_inc.mml")));
  // Overwrites the song in b, while a still holds the one from seed 7 to compare with.
  MakeSong(b.path().string(), "song.mml", "20K", 8);
  EXPECT_NE(ReadFile(a.file("song.mml")), ReadFile(b.file("song.mml")));
}

TEST(MakeSong, SizeIsWithinTwoPercentOfTheRequest) {
  struct Case {
    const char* size;
    double bytes;
  } cases[] = {{"10K", 10240}, {"64K", 65536}, {"300000", 300000}};
  // K stands for 1024 bytes, and a bare number is a byte count. Only the main file is measured,
  // not its include file; for 10K the tolerance is about 204 bytes either way.
  for (const auto& c : cases) {
    TempDir dir;
    MakeSong(dir.path().string(), "s.mml", c.size, 3);
    double got = static_cast<double>(ReadFile(dir.file("s.mml")).size());
    EXPECT_NEAR(got / c.bytes, 1.0, 0.02) << c.size << ": " << got;
  }
}

TEST(MakeSong, UsesEveryExtensionOfTheDialect) {
  TempDir dir;
  MakeSong(dir.path().string(), "song.mml", "64K", 7);
  // The two files are searched as one text, as a construct may appear in either of them.
  const std::string song = ReadFile(dir.file("song.mml")) + ReadFile(dir.file("song_inc.mml"));
  // clang-format off
  const char* parts[] = {
      "#INCLUDE \"song_inc.mml\"", "\n;", "/*", "*/", "\n$X ", "\n$riff ", " $riff", " X ",
      "@LABEL", "@JUMP", "@label7", "@jump7", "@_f", "@_b-",
      "@EP0 = {1 2 3}", "@EP2 = {1,2,3}", "@v1 = {15 14 13x3 | 12}", "@V2 = {", "@EN0 = {", "@MP0 = {",
      "@DL1 = {8 16 @v3}", "@DL2 = {8 Q v5}", "*", "&", "DL1 ", "DL2q", "DLOF", "[", "|", "]2", "{", "}4",
      "\nABCDEFGH t", "<", ">", "v+", "v-", "@v", "@@0", "q", "l16", "r8", "%24", "?", "EPOF", "MP",
  };
  // clang-format on
  for (const char* p : parts) EXPECT_NE(song.find(p), std::string::npos) << p;
}

TEST(MakeSong, ConvertsWithoutMessagesWithEveryFeatureOn) {
  TempDir dir;
  MakeSong(dir.path().string(), "song.mml", "16K", 11);
  WriteFile(dir.file("bench.ini"), "[Step]\nDelay=1\n[Out]\nCompileTrack=ABCDEFGH\nSeparate=1\nInclude=1\n");
  auto r = RunVivivav({"song.mml", "out.mml"}, dir.path().string(), {{"VIVIVAV_INI", dir.file("bench.ini")}});
  EXPECT_EQ(r.status, 0) << r.err;
  // Status 0 is not enough here, because a conversion that only warns also ends with 0. Standard
  // error has to be empty.
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(ReadFile(dir.file("out.mml")).empty());
}

}  // namespace
}  // namespace vivivav
