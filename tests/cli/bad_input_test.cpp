// Bad inputs through the binary: each gives its exit status and message, and an existing output
// file is either replaced whole (status 0) or left exactly as it was (any other status).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace vivivav {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Every stage on: tracks A to E rebuilt, cut into lines, echo and tie merge, includes.
constexpr const char* kAllOn = "[Step]\nDelay=1\n[Out]\nCompileTrack=ABCDE\nSeparate=1\nInclude=1\n";
constexpr const char* kOld = "old output\r\n";

struct BadInput {
  const char* name;
  std::function<void(const TempDir&)> setUp;  // writes in.mml and whatever else the row needs
  int status;
  std::string message;    // part of standard error
  std::string outputHas;  // part of the new output (status 0 only)
  std::vector<std::string> args = {"in.mml", "out.mml"};
  std::string outFile = "out.mml";  // the file that must be replaced or kept
  std::string settings = kAllOn;
  std::function<bool()> inChild = {};  // run in vivivav's process before it starts
};

std::function<void(const TempDir&)> Source(std::string bytes) {
  return [bytes](const TempDir& d) { WriteFile(d.file("in.mml"), bytes); };
}

std::string Repeat(const std::string& piece, size_t n) {
  std::string s;
  s.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) s += piece;
  return s;
}

// n0.mml includes n1.mml and so on, each adding one note: deeper than the loader follows.
void NestedIncludes(const TempDir& d) {
  for (int i = 0; i < 70; ++i)
    WriteFile(d.file("n" + std::to_string(i) + ".mml"), "#INCLUDE n" + std::to_string(i + 1) + ".mml\nA c\n");
  WriteFile(d.file("in.mml"), "#INCLUDE n0.mml\n");
}

// Each file includes the next one twice: no cycle, but 2^30 copies of the last file.
void IncludeBomb(const TempDir& d) {
  for (int i = 0; i < 30; ++i) {
    const std::string next = "#INCLUDE b" + std::to_string(i + 1) + ".mml\n";
    WriteFile(d.file("b" + std::to_string(i) + ".mml"), next + next);
  }
  WriteFile(d.file("b30.mml"), "A c\n");
  WriteFile(d.file("in.mml"), "#INCLUDE b0.mml\n");
}

// Each one-letter macro is the next one twice: eight short lines that expand to two million notes.
void MacroBomb(const TempDir& d) {
  const std::string letters = "BEFGHIJMNOPQRSTUVWX";  // B is X 2^18 times
  std::string source;
  for (size_t i = 0; i + 1 < letters.size(); ++i)
    source += "$" + letters.substr(i, 1) + " " + letters.substr(i + 1, 1) + letters.substr(i + 1, 1) + "\n";
  source += "$X c\n";
  WriteFile(d.file("in.mml"), source + Repeat("A B\n", 8));
}

// Unused where the sanitizers leave out the rows that need it.
[[maybe_unused]] bool LimitMemory(rlim_t bytes) {
  const struct rlimit limit = {bytes, bytes};
  return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

std::vector<BadInput> Rows() {
  std::vector<BadInput> rows = {
      {"MissingInput", [](const TempDir&) {}, 1, "in.mml: No such file or directory", ""},
      {"DirectoryAsInput", [](const TempDir& d) { std::filesystem::create_directory(d.path() / "in.mml"); }, 1,
       "in.mml: is a directory", ""},
      {"OutputInMissingDirectory",
       Source("A c\n"),
       1,
       "nodir/out.mml: cannot write: No such file or directory",
       "",
       {"in.mml", "nodir/out.mml"},
       "nodir/out.mml"},
      {"OutputIsTheInput",
       Source("A c\n"),
       1,
       "in.mml: 出力ファイルが入力ファイルと同じです",
       "",
       {"in.mml", "in.mml"},
       "in.mml"},
      {"OutputIsTheInputByAnotherName",
       Source("A c\n"),
       1,
       "出力ファイルが入力ファイルと同じです",
       "",
       {"in.mml", "./sub/../in.mml"},
       "in.mml"},
      {"BinaryGarbage",
       Source(std::string("\x7f"
                          "ELF\x02\x01\x01\0\0\0\xff\xfe\x00\x80\x81",
                          16)),
       1, "in.mml: neither UTF-8 nor CP932 text (bad byte at offset 10)", ""},
      // テスト in CP932: not UTF-8, so the file is read as CP932 and written back in it.
      {"Cp932Source", Source("#Title \x83\x65\x83\x58\x83\x67\nA c\n"), 0, "", "#Title \x83\x65\x83\x58\x83\x67\r\n"},
      {"InvalidCp932TrailByte", Source("A c\x82\x20\n"), 1, "bad byte at offset 3", ""},
      {"InvalidCp932LeadByte", Source("A cde\x80\n"), 1, "bad byte at offset 5", ""},
      // A single line of 10 MB: blanks and notes, so that its size and not its note count is tried.
      {"TenMegabyteLine", Source("A c" + Repeat(" ", 10'000'000) + "d e\n"), 0, "", "A o4c4de"},
      // Ten million notes would take gigabytes as events: refused before they are made (the
      // allowance is twice the source, at most eight million characters).
      {"TenMegabyteLineOfNotes", Source("A " + Repeat("c", 10'000'000) + "\n"), 1,
       "トラックが長すぎます: A (全トラックで8000000文字まで)", ""},
      {"MacrosThatDoubleEighteenTimes", MacroBomb, 1, "トラックが長すぎます: A", ""},
      {"HundredThousandTrackLines", Source(Repeat("A c\nB d\n", 50'000)), 0, "", "B o4d4ddd  dddd"},
      {"IncludesTooDeep", NestedIncludes, 0, "#INCLUDEの入れ子が深すぎます: n63.mml (64段まで)", "A o4c4ccc"},
      {"IncludeBomb", IncludeBomb, 0, "(10000回、64MBまで)", "A o4c4ccc"},
      {"ManyBackwardJumps", Source("A @LABEL1\n" + Repeat("A c @JUMP1\n", 600)), 0,
       "@JUMPで繰り返す行が多すぎます: A (100000行まで)", "A o4c4ccc"},
      {"IncludeCycle",
       [](const TempDir& d) {
         WriteFile(d.file("in.mml"), "#INCLUDE b.mml\nA c\n");
         WriteFile(d.file("b.mml"), "#include \"in.mml\"\nA d\n");
       },
       0, "#INCLUDEが循環しています: in.mml", "A o4d4c"},
      {"UnclosedTuplet", Source("A {c d e\n"), 0, "連符が閉じていません: {cde", "A o4{cde"},
      // "}" alone is a command of its own (it sets the length of what follows), not an error.
      {"TupletCloseWithoutOpen", Source("A c d}8 e\n"), 0, "", "A o4c4d}8e"},
      {"LoopCloseWithoutOpen", Source("A c d]2 e\n"), 0, "対応する[がありません: ]2", "A o4c4d]2e"},
      {"UnclosedLoop", Source("A [c d e\n"), 1, "ループが閉じていません: [", ""},
      {"UnclosedRepeat", Source("A |:c d e\n"), 1, "ループが閉じていません: |:", ""},
      {"UnclosedBlockComment", Source("A c /* d\nA e\n"), 0, "コメントが閉じていません: in.mml", "A o4c4"},
      // Its "/" starts a line comment, as the downstream compiler reads it; the "*" is left alone.
      {"StrayCommentEnd", Source("A c */ d\n"), 0, "ポルタメントの前か後に音がありません: トラックA", "A o4c4*"},
      {"OctaveOverflow", Source("A o99999 c\n"), 0, "数値が範囲外です: o99999", "A o4c4"},
      {"NegativeOctaveOverflow", Source("A o-99999 c\n"), 0, "数値が範囲外です: o-99999", "A o4c4"},
      {"VolumeOverflow", Source("A v99999 c\n"), 0, "数値が範囲外です: v99999", "A o4c4"},
      {"VolumeStepOverflow", Source("A v1 v-40000 c\n"), 0, "数値が範囲外です: v-40000", "A o4v1c4"},
      {"VolumeDefinitionNumberOverflow", Source("A @v99999 c\n"), 0, "数値が範囲外です: @v99999", "A o4c4"},
      {"DefinitionNumberOverflow", Source("@EP99999 = {1}\nA c\n"), 0, "数値が範囲外です: @EP99999 = {1}",
       "@EP99999 = {1}\r\n"},
      {"RepetitionCountOverflow", Source("@EP1 = {1x99999}\nA c\n"), 0, "数値が範囲外です: @EP1 = {1x99999}",
       "@EP1 = {1x99999}\r\n"},
      {"RelativeVolumeOverflow", Source("@V0 = {99999 -1}\nA c\n"), 0, "数値が範囲外です: @V0 = {99999 -1}", ""},
      {"EnvelopeNumberOverflow", Source("A EP99999 c\n"), 0, "数値が範囲外です: EP99999", "A o4c4"},
      {"QuantizeOverflow", Source("A q99999 c\n"), 0, "数値が範囲外です: q99999", "A o4c4"},
      {"DetuneOverflow", Source("A D99999 c\n"), 0, "数値が範囲外です: D99999", "A o4D99999c\r\n"},
      {"EchoNumberOverflow", Source("A DL99999 c\n"), 0, "数値が範囲外です: DL99999", "A o4c4"},
      // A length number divides the whole note (32-bit): c99999 is worth 0 ticks and stays as written.
      {"LengthBeyondSixteenBits", Source("A c99999 d\n"), 0, "", "A o4c99999d\r\n"},
      {"DefaultLengthBeyondSixteenBits", Source("A l99999 c d4\n"), 0, "", "A o4l99999cd4"},
      {"LengthThatCannotBeComputed", Source("A c%99999\n"), 0, "音長を計算できません: c%99999", "A o4c%99999"},
      // Loop counts are counted in 64 bits: 99999 passes of a quarter note end off the beat.
      {"LoopCountBeyondSixteenBits", Source("A [c]99999\n"), 0, "", "A o4[c]99999/*ずれてる(144/192)*/"},
      {"NestedLoopCountsBeyondAnyLength", Source("A " + Repeat("[", 12) + "c" + Repeat("]99999", 12) + "\n"), 0,
       "数値が範囲外です: 曲の長さ", "A o4[[["},
      // The first event never ends a line, so the first cut comes after the second measure.
      {"MeasuresPerLineZeroWithSeparate",
       Source("A c1 d1 e1\n"),
       0,
       "iMeasが1未満のため1小節ごとに区切ります: iMeas=0",
       "A o4c1d1  \r\nA e1  \r\n",
       {"in.mml", "out.mml"},
       "out.mml",
       std::string(kAllOn) + "iMeas=0\n"},
      {"AnalysisFileInMissingDirectory",
       Source("A c d\n"),
       0,
       "解析ファイルを書き込めません: nodir/dbg_A.txt",
       "A o4c4d\r\n",
       {"in.mml", "out.mml"},
       "out.mml",
       std::string(kAllOn) + "[Debug]\nAnalysisFile=nodir/dbg_\n"},
      // Names are taken as given: " lead.mml" and "out.mml " are names with a blank in them.
      {"BlanksAroundFileNamesKept",
       [](const TempDir& d) { WriteFile(d.file(" lead.mml"), "A c\n"); },
       0,
       "",
       "A o4c4",
       {" lead.mml", "out.mml "},
       "out.mml "},
      // An endless pipe is capped as a file would be, not read until memory runs out.
      {"EndlessStandardInput",
       Source(""),
       1,
       "vivivav: error: standard input: is larger than 256 MB\n",
       "",
       {"-", "out.mml"},
       "out.mml",
       kAllOn,
       [] { return ::dup2(::open("/dev/zero", O_RDONLY), 0) == 0; }},
      {"SettingBeyondSixteenBits",
       Source("A c1 d1\n"),
       0,
       "iMeas",
       "A o4c1d1  \r\n",
       {"in.mml", "out.mml"},
       "out.mml",
       std::string(kAllOn) + "iMeas=99999\n"},
  };
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VIVIVAV_SANITIZED 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !defined(VIVIVAV_SANITIZED)
  // Out of memory while reading standard input, and in the conversion itself (in the threads that
  // work on the tracks). The sanitizers need more address space than these limits leave.
  rows.push_back({"OutOfMemoryReadingStandardInput",
                  Source(""),
                  1,
                  "vivivav: error: メモリが足りません (out of memory)\n",
                  "",
                  {"-", "out.mml"},
                  "out.mml",
                  kAllOn,
                  [] { return ::dup2(::open("/dev/zero", O_RDONLY), 0) == 0 && LimitMemory(200 << 20); }});
  rows.push_back({"OutOfMemoryConverting",
                  Source("A " + Repeat("c", 3'000'000) + "\n"),
                  1,
                  "vivivav: error: in.mml: メモリが足りません (out of memory)\n",
                  "",
                  {"in.mml", "out.mml"},
                  "out.mml",
                  kAllOn,
                  [] { return LimitMemory(150 << 20); }});
#endif
  return rows;
}

size_t TemporaryFiles(const std::filesystem::path& dir) {
  size_t n = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    n += e.path().filename().string().find(".vivivav-") != std::string::npos;
  return n;
}

void Check(const BadInput& row, const TempDir& dir) {
  SCOPED_TRACE(row.name);
  const std::string outPath = dir.file(row.outFile);
  const bool outDirExists = std::filesystem::is_directory(std::filesystem::path(outPath).parent_path());
  if (outDirExists && row.outFile != "in.mml") WriteFile(outPath, kOld);
  std::filesystem::create_directories(dir.path() / "sub");
  WriteFile(dir.file("vivivav.ini"), row.settings);
  const std::string before = outDirExists ? ReadFile(outPath) : "";

  test::RunResult r =
      test::RunVivivav(row.args, dir.path().string(), {{"VIVIVAV_INI", dir.file("vivivav.ini")}}, "", row.inChild);

  EXPECT_EQ(r.status, row.status) << r.err;
  if (!row.message.empty()) {
    EXPECT_NE(r.err.find(row.message), std::string::npos) << "stderr: " << r.err;
  } else {
    EXPECT_EQ(r.err, "") << "no message expected";
  }
  if (!outDirExists) {
    EXPECT_FALSE(std::filesystem::exists(outPath));
  } else if (row.status == 0) {
    const std::string out = ReadFile(outPath);
    EXPECT_NE(out, before);
    EXPECT_TRUE(out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) << "output ends mid-line";
    EXPECT_NE(out.find(row.outputHas), std::string::npos) << out.substr(0, 400);
  } else {
    EXPECT_EQ(ReadFile(outPath), before) << "a failed conversion touched the output";
  }
  EXPECT_EQ(TemporaryFiles(dir.path()), 0u);
}

TEST(BadInput, EachRowHasItsStatusMessageAndWholeOrUntouchedOutput) {
  for (const BadInput& row : Rows()) {
    TempDir dir;
    row.setUp(dir);
    Check(row, dir);
  }
}

TEST(BadInput, UnreadableInputIsRefusedAndTheOutputKept) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its mode, so the refusal cannot be seen";
  TempDir dir;
  WriteFile(dir.file("in.mml"), "A c\n");
  ::chmod(dir.file("in.mml").c_str(), 0);
  Check({"UnreadableInput", [](const TempDir&) {}, 1, "in.mml: Permission denied", ""}, dir);
  ::chmod(dir.file("in.mml").c_str(), 0644);
}

}  // namespace
}  // namespace vivivav
