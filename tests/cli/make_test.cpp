// --make through the real binary, with a template that records what the batch was given.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace vivivav {
namespace {

using test::FileExists;
using test::ReadFile;
using test::RunVivivav;
using test::TempDir;
using test::WriteFile;

// Written with CR LF as templates from Windows are; each "%*" becomes the file list.
const char* const kRecordingTemplate =
    "printf '[%s]\\n' %* > args.txt\r\n"
    "echo \"list=%*=\" > list.txt\r\n"
    "test -f tekito.bat && echo present > seen.txt\r\n";

// A fresh directory with three inputs: a plain name, one with a blank and one in a subdirectory.
// Each has its own title, so the text of a tmpN.mml tells which input it came from. A test adds
// its own mkmultinsf.bat, runs the binary in Dir() and then looks at the files left there.
struct MakeDir {
  TempDir dir;
  MakeDir() {
    WriteFile(dir.file("a.mml"), "#Title a\n");
    WriteFile(dir.file("b c.mml"), "#Title b\n");
    std::filesystem::create_directory(dir.path() / "sub");
    WriteFile(dir.file("sub/c.mml"), "#Title c\n");
  }
  std::string Dir() const { return dir.path().string(); }
  // tekito.bat is the name the batch runs under, so it may exist only while the batch is running.
  bool NoBatchLeft() const { return !FileExists(dir.file("tekito.bat")); }
};

TEST(Make, ThreeFilesOneBatchWithTheFileListAndNoBatchFileLeft) {
  MakeDir m;
  WriteFile(m.dir.file("mkmultinsf.bat"), kRecordingTemplate);
  auto r = RunVivivav({"--make", "a.mml", "b c.mml", "sub/c.mml"}, m.Dir());
  EXPECT_EQ(r.status, 0) << r.err;
  // The number follows the place on the command line, and the LF of the input has become CR LF.
  EXPECT_EQ(ReadFile(m.dir.file("tmp1.mml")), "#Title a\r\n");
  EXPECT_EQ(ReadFile(m.dir.file("tmp2.mml")), "#Title b\r\n");
  EXPECT_EQ(ReadFile(m.dir.file("tmp3.mml")), "#Title c\r\n");
  // printf repeats its format for each argument, so one bracketed line stands for one word. The
  // batch sees only the tmp names; the blank in "b c.mml" never reaches it.
  EXPECT_EQ(ReadFile(m.dir.file("args.txt")), "[tmp1.mml]\n[tmp2.mml]\n[tmp3.mml]\n");
  // The quotes in the template keep the spacing: each name has a blank on both sides, which makes
  // two between neighbours.
  EXPECT_EQ(ReadFile(m.dir.file("list.txt")), "list= tmp1.mml  tmp2.mml  tmp3.mml =\n");
  EXPECT_EQ(ReadFile(m.dir.file("seen.txt")), "present\n");  // it ran from tekito.bat
  EXPECT_TRUE(m.NoBatchLeft());
}

// In the two cases with a bad second file, a.mml is good and comes first, yet no tmp1.mml may be
// there afterwards. Only the last case gets as far as converting and running the batch.
TEST(Make, FailuresNameTheStepAndStartNoBatch) {
  struct Case {
    const char* name;
    const char* batchTemplate;  // nullptr: no template
    std::vector<std::string> files;
    const char* says;
    bool converted;  // tmp1.mml written
  } cases[] = {
      {"no template", nullptr, {"a.mml"}, "mkmultinsf.bat", false},
      {"unreadable file", kRecordingTemplate, {"a.mml", "nothing.mml"}, "nothing.mml", false},
      {"a directory", kRecordingTemplate, {"a.mml", "sub"}, "sub", false},
      {"batch fails", "echo ran > ran.txt\nexit 3\n", {"a.mml"}, "終了コードは 3", true},
  };
  for (const auto& c : cases) {
    // A new directory for each case, so that no tmp1.mml or ran.txt carries over from the one
    // before.
    MakeDir m;
    if (c.batchTemplate) WriteFile(m.dir.file("mkmultinsf.bat"), c.batchTemplate);
    std::vector<std::string> args = {"--make"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    auto r = RunVivivav(args, m.Dir());
    // The batch's own 3 is not passed on: the status is 1 and the number appears only in the
    // message.
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(FileExists(m.dir.file("tmp1.mml")), c.converted) << c.name;
    // Only the last template writes ran.txt, so the same flag tells whether the batch ran.
    EXPECT_EQ(FileExists(m.dir.file("ran.txt")), c.converted) << c.name;
    // args.txt comes from the recording template alone; without it, that template never started.
    EXPECT_FALSE(FileExists(m.dir.file("args.txt"))) << c.name;
    EXPECT_TRUE(m.NoBatchLeft()) << c.name;
  }
}

// tmp1.mml would be written over the second input before it is read: nothing starts.
TEST(Make, AnInputNamedLikeATemporaryIsRefusedBeforeAnythingStarts) {
  MakeDir m;
  WriteFile(m.dir.file("mkmultinsf.bat"), "echo ran > ran.txt\n");
  WriteFile(m.dir.file("tmp1.mml"), "#Title mine\n");
  // a.mml comes first and would become tmp1.mml. The second input is spelled with "./", so
  // comparing the names as plain text would not find the clash.
  auto r = RunVivivav({"--make", "a.mml", "./tmp1.mml"}, m.Dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "vivivav: error: ./tmp1.mml: 入力ファイルがバッチの一時ファイル tmp1.mml と同じです (the batch would overwrite this "
      "input)\n");
  // Still with its LF: a conversion would have written CR LF.
  EXPECT_EQ(ReadFile(m.dir.file("tmp1.mml")), "#Title mine\n");
  EXPECT_FALSE(FileExists(m.dir.file("ran.txt")));
  EXPECT_TRUE(m.NoBatchLeft());
}

TEST(Make, DefinitionNumbersCarryAcrossTheFilesOfTheBatch) {
  TempDir dir;
  WriteFile(dir.file("one.mml"), "#Title one\n@v0 = {15 14}\n");
  WriteFile(dir.file("two.mml"), "#Title two\n@v0 = {10}\n");
  // Does nothing and succeeds, so the status depends on the conversions alone.
  WriteFile(dir.file("mkmultinsf.bat"), "true %*\n");
  // one.mml is given again as the third file to show that a definition already kept is not added a
  // second time.
  auto r = RunVivivav({"--make", "one.mml", "two.mml", "one.mml"}, dir.path().string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir.file("tmp1.mml")), "#Title one\r\n@v0 = { 15 14 }\r\n");
  // The second file's own @v0 moves behind the kept one; the third file finds both kept.
  EXPECT_EQ(ReadFile(dir.file("tmp2.mml")), "#Title two\r\n@v0 = { 15 14 }\r\n@v1 = { 10 }\r\n");
  EXPECT_EQ(ReadFile(dir.file("tmp3.mml")), "#Title one\r\n@v0 = { 15 14 }\r\n@v1 = { 10 }\r\n");
}

TEST(Make, MessagesComeNamedAfterTheirFile) {
  TempDir dir;
  WriteFile(dir.file("one.mml"), "#INCLUDE \"gone.mml\"\n#Title one\n");
  WriteFile(dir.file("two.mml"), "#Title two\n");
  WriteFile(dir.file("s.ini"), "[Out]\nInclude=1\n");
  // The batch writes to standard error too, so its line and the warning land in the same text and
  // their order can be compared.
  WriteFile(dir.file("mkmultinsf.bat"), "echo batch-ran >&2\n");
  auto r = RunVivivav({"--make", "one.mml", "two.mml"}, dir.path().string(), {{"VIVIVAV_INI", dir.file("s.ini")}});
  // At the place of the include line in the file that holds it.
  size_t message = r.err.find("one.mml:1:1: warning: #INCLUDEのファイルを開けません: gone.mml");
  // The comparison below means nothing when the message was not found, so the test stops here.
  ASSERT_NE(message, std::string::npos) << r.err;
  EXPECT_LT(message, r.err.find("batch-ran")) << r.err;  // shown when its conversion ended
  // The second file has nothing to report, and the warning of the first must not be put under its
  // name.
  EXPECT_EQ(r.err.find("two.mml: "), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vivivav
