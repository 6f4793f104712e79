// The source loader: line ends, comments, blank lines and includes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "source/source_fixture.h"

namespace vivivav {
namespace {

using test::SourceFixture;
using Lines = TextList;

TEST(SourceLoader, AllThreeLineEndsGiveTheSameLines) {
  // The last text mixes all three line ends and gives four lines, so the size is checked as a
  // minimum and just the first two are compared.
  for (const char* text : {"A c\r\nB d\r\n", "A c\nB d\n", "A c\rB d", "A c\r\nB d\nA c\rB d\n"}) {
    SourceFixture f;
    Lines lines = f.Load(text);
    ASSERT_GE(lines.size(), 2u) << text;
    EXPECT_EQ(lines[0], "A c");
    EXPECT_EQ(lines[1], "B d");
  }
}

// A line left with nothing but blanks or tabs once its comments are gone is dropped, not kept as
// an empty line.
TEST(SourceLoader, EmptyOrCommentOnlyFilesGiveNoLines) {
  for (const char* text : {"", "\r\n\n  \n", "; note\n/* block\n still */\n \t; tabbed\n"}) {
    SourceFixture f;
    EXPECT_EQ(f.Load(text), Lines{}) << text;
  }
}

// Blanks at both ends survive, and the tab is replaced by exactly one blank.
TEST(SourceLoader, KeptLinesStayUntrimmedAndTabsBecomeBlanks) {
  SourceFixture f;
  EXPECT_EQ(f.Load("  A\tc  \n \t;comment\n"), (Lines{"  A c  "}));
}

TEST(StripComments, OneLineAtATime) {
  struct Case {
    const char* line;
    bool openBefore;
    const char* result;
    bool openAfter;
  } cases[] = {
      {"A c/* x */d", false, "A cd", false},  {"A c/*x*/d/*y*/e", false, "A cde", false},
      {"A c */ d", false, "A c */ d", false},  // a close outside a comment is text
      {"A c /* open", false, "A c ", true},   {"still inside", true, "", true},
      {"end */ A e", true, " A e", false},    {"A c /* x ; */ d", false, "A c ", true},  // the ";" hides the "*/"
      {"A c/*/d", false, "A c", true},  // "/*/" opens and does not close
      {"x */ y /* z", true, " y ", true},
  };
  for (const auto& c : cases) {
    bool open = c.openBefore;
    EXPECT_EQ(StripComments(c.line, open), c.result) << c.line;
    EXPECT_EQ(open, c.openAfter) << c.line;
  }
}

TEST(SourceLoader, BlockCommentAcrossLinesKeepsTheTextAfterIt) {
  SourceFixture f;
  // The text before and after the comment stays on two separate lines; they are not joined into
  // one.
  EXPECT_EQ(f.Load("A c /* one\ntwo\nthree\nfour */ d\nB e\n"), (Lines{"A c ", " d", "B e"}));
}

// The report names the file whose comment is open, and loading goes on: the lines after the
// include are still read, with "A e  f" keeping the blanks from both sides of its comment.
TEST(SourceLoader, CommentLeftOpenAtTheEndOfAFileIsReported) {
  SourceFixture f;
  std::string sub = f.Write("sub.mml", "B d /* to the end\n");
  EXPECT_EQ(f.Load("A c\n#INCLUDE " + sub + "\nA e /* x */ f\n"), (Lines{"A c", "B d ", "A e  f"}));
  EXPECT_EQ(f.Errors(), std::vector<std::string>{"コメントが閉じていません: " + sub});
  SourceFixture g;
  // Load puts its text into main.mml too, so this Write serves to get the path expected in the
  // message.
  const std::string main = g.Write("main.mml", "A c /* x\n");
  g.Load("A c /* x\n");
  EXPECT_EQ(g.Errors(), std::vector<std::string>{"コメントが閉じていません: " + main});
}

TEST(SourceLoader, SemicolonInsideBlockCommentKeepsItOpen) {
  SourceFixture f;
  EXPECT_EQ(f.Load("A c /* x ; */\nA d\nA e */ f\n"), (Lines{"A c ", " f"}));
}

// "A e" survives because a comment left open in the included file ends with that file. The second
// half shows that the keyword needs no blank before the name.
TEST(SourceLoader, IncludeInAnyCaseWithQuotesStandsInPlace) {
  SourceFixture f;
  std::string sub = f.Write("sub.mml", "B d\n/* open to the end of this file only\n");
  EXPECT_EQ(f.Load("A c\n#include \"" + sub + "\"\nA e\n"), (Lines{"A c", "B d", "A e"}));
  SourceFixture g;
  sub = g.Write("sub.mml", "B d\n");
  EXPECT_EQ(g.Load("#InClUdE" + sub + "\n"), (Lines{"B d"}));
}

TEST(SourceLoader, OpenCommentDoesNotReachIntoTheIncludedFile) {
  SourceFixture f;
  std::string sub = f.Write("sub.mml", "B d */ e\n");
  EXPECT_EQ(f.Load("A c /* x\n#INCLUDE " + sub + "\nA f\n"), (Lines{"A c "}));
  EXPECT_EQ(f.Load("#INCLUDE " + sub + "\nA f\n"), (Lines{"B d */ e", "A f"}));
}

TEST(SourceLoader, FilesThatIncludeTheNextTwiceStopAtTheIncludeBudget) {
  SourceFixture f;
  f.Write("b14.mml", "A c\n");
  // Each file doubles the next, so b0 alone would lead to 1 + 2 + ... + 2^14 = 32767 includes, at
  // a nesting well below the depth limit.
  for (int i = 13; i >= 0; --i) {
    const std::string next = "#INCLUDE " + f.dir.file("b" + std::to_string(i + 1) + ".mml") + "\n";
    f.Write("b" + std::to_string(i) + ".mml", next + next);
  }
  const Lines lines = f.Load("#INCLUDE " + f.dir.file("b0.mml") + "\n");  // 2^14 copies of the last file
  EXPECT_LE(lines.size(), kMaxIncludes);
  // Each copy of b14 gives one line and the files above it give none. About half of the files read
  // are such copies, so a quarter of the budget is a comfortable lower bound.
  EXPECT_GT(lines.size(), kMaxIncludes / 4);  // the files between count too
  // Running out is reported once, not for each include that is then refused.
  ASSERT_EQ(f.Errors().size(), 1u);
  EXPECT_EQ(f.Errors()[0].rfind("#INCLUDEが多すぎます: ", 0), 0u) << f.Errors()[0];
}

TEST(SourceLoader, TwoLevelsOfIncludes) {
  SourceFixture f;
  std::string inner = f.Write("inner.mml", "C 1\nC 2\n");
  std::string outer = f.Write("outer.mml", "B 1\n#INCLUDE " + inner + "\nB 2\n");
  EXPECT_EQ(f.Load("A 1\n#INCLUDE " + outer + "\nA 2\n"), (Lines{"A 1", "B 1", "C 1", "C 2", "B 2", "A 2"}));
}

// The line passes through as ordinary text, even with an empty name, which would make it drop out
// if includes were expanded.
TEST(SourceLoader, IncludeSettingOtherThanOneKeepsTheLine) {
  for (int16_t include : {0, 2}) {
    SourceFixture f;
    f.session.settings.Include = include;
    std::string sub = f.Write("sub.mml", "B d\n");
    EXPECT_EQ(f.Load("#INCLUDE " + sub + "\n#INCLUDE \"\"\n"), (Lines{"#INCLUDE " + sub, "#INCLUDE \"\""}));
  }
}

// One leading blank makes the line ordinary text. A keyword with no name, or with empty quotes,
// disappears without an error.
TEST(SourceLoader, IncludeOnlyInTheFirstColumnAndEmptyNamesDrop) {
  SourceFixture f;
  std::string sub = f.Write("sub.mml", "B d\n");
  EXPECT_EQ(f.Load(" #INCLUDE " + sub + "\n#INCLUDE \"\" \n#INCLUDE\n"), (Lines{" #INCLUDE " + sub}));
  EXPECT_TRUE(f.Errors().empty());
}

TEST(SourceLoader, IncludeKeywordCountsCharactersNotBytes) {
  // A multi-byte character in the first 8 characters is one character: no keyword here.
  SourceFixture f;
  EXPECT_EQ(f.Load("#INCLUDあ x\n"), (Lines{"#INCLUDあ x"}));
}

TEST(SourceLoader, MissingIncludeIsReportedWithThePlacesTried) {
  SourceFixture f;
  Lines lines = f.Load("A c\n#INCLUDE nowhere.mml\nA d\n");
  EXPECT_EQ(lines, (Lines{"A c", "A d"}));
  ASSERT_EQ(f.Errors().size(), 1u);
  const std::string e = f.Errors()[0];
  // The places tried follow the name in brackets: the current directory and the folder of the
  // including file. The missing file costs just its own line, so "A d" is still loaded.
  EXPECT_EQ(e.rfind("#INCLUDEのファイルを開けません: nowhere.mml (", 0), 0u) << e;
  std::string cwdPlace = (std::filesystem::current_path() / "nowhere.mml").string();
  EXPECT_NE(e.find(cwdPlace), std::string::npos) << e;
  EXPECT_NE(e.find((f.dir.path() / "nowhere.mml").string()), std::string::npos) << e;
}

TEST(SourceLoader, IncludeThatExistsButCannotBeReadSaysWhy) {
  SourceFixture f;
  std::filesystem::create_directories(f.dir.path() / "folder");
  EXPECT_EQ(f.Load("#INCLUDE " + f.dir.file("folder") + "\nA c\n"), (Lines{"A c"}));
  ASSERT_EQ(f.Errors().size(), 1u);
  // Only the start of the message is compared; the reason follows the path and its colon.
  EXPECT_EQ(f.Errors()[0].rfind(
                "#INCLUDEのファイルを開けません: " + f.dir.file("folder") + " (" + f.dir.file("folder") + ": ", 0),
            0u)
      << f.Errors()[0];
}

TEST(SourceLoader, IncludeIsFoundBesideTheIncludingFile) {
  // The test runs elsewhere, so "sub.mml" exists only beside main.mml.
  SourceFixture f;
  f.Write("sub.mml", "B d\n");
  EXPECT_EQ(f.Load("#INCLUDE sub.mml\n"), (Lines{"B d"}));
  EXPECT_TRUE(f.Errors().empty());
}

// Runs a block with another current directory and restores the old one.
struct CurrentDirectory {
  // The old directory is saved in the initializer list, before the body changes it. The current
  // directory belongs to the whole process, so leaving it changed would affect later tests.
  explicit CurrentDirectory(const std::filesystem::path& p) : old(std::filesystem::current_path()) {
    std::filesystem::current_path(p);
  }
  ~CurrentDirectory() { std::filesystem::current_path(old); }
  std::filesystem::path old;
};

TEST(SourceLoader, CurrentDirectoryWinsOverTheIncludingFilesFolder) {
  SourceFixture f;
  std::filesystem::create_directories(f.dir.path() / "song");
  f.Write("sub.mml", "B from-cwd\n");
  f.Write("song/sub.mml", "B beside\n");
  f.Write("song/main.mml", "#INCLUDE sub.mml\n");
  // Declared after the fixture and so destroyed before it, which takes the process out of the
  // fixture's directory before the fixture goes.
  CurrentDirectory cd(f.dir.path());
  EXPECT_EQ(LoadSourceLines(f.conv, "song/main.mml"), (Lines{"B from-cwd"}));
}

TEST(SourceLoader, IncludeCycleIsReportedAndStops) {
  SourceFixture f;
  std::string a = f.dir.file("a.mml"), b = f.dir.file("b.mml");
  f.Write("a.mml", "A 1\n#INCLUDE " + b + "\n");
  f.Write("b.mml", "B 1\n#INCLUDE " + a + "\n#include " + f.dir.file("b.mml") + "\n");
  // a gives "A 1" and b gives "B 1"; then b includes a, which is still being read, and after that
  // itself. Each refused include adds an error but no line, and reading goes on behind it.
  EXPECT_EQ(LoadSourceLines(f.conv, a), (Lines{"A 1", "B 1"}));
  EXPECT_EQ(f.Errors(), (std::vector<std::string>{"#INCLUDEが循環しています: " + a, "#INCLUDEが循環しています: " + b}));
}

// The extra "." makes the path a different string for the same file, so comparing the names as
// written would miss the cycle.
TEST(SourceLoader, SelfIncludeThroughAnotherSpellingIsACycle) {
  SourceFixture f;
  std::string path = f.Write("main.mml", "A 1\n#INCLUDE " + (f.dir.path() / "." / "main.mml").string() + "\n");
  EXPECT_EQ(LoadSourceLines(f.conv, path), (Lines{"A 1"}));
  ASSERT_EQ(f.Errors().size(), 1u);
  EXPECT_EQ(f.Errors()[0].rfind("#INCLUDEが循環しています: ", 0), 0u);
}

TEST(SourceLoader, DeepIncludeChainStopsAtTheDepthLimit) {
  SourceFixture f;
  const int files = 100;
  for (int i = 0; i < files; ++i)
    f.Write("f" + std::to_string(i) + ".mml",
            "A " + std::to_string(i) + "\n#INCLUDE " + f.dir.file("f" + std::to_string(i + 1) + ".mml") + "\n");
  Lines lines = LoadSourceLines(f.conv, f.dir.file("f0.mml"));
  // The main file counts as a level: f0 to f63 give one line each and f64 is refused. The chain
  // stops there, so the missing f100.mml is not reached and adds no second error.
  EXPECT_EQ(lines.size(), kMaxIncludeDepth);
  ASSERT_EQ(f.Errors().size(), 1u);
  EXPECT_EQ(f.Errors()[0], "#INCLUDEの入れ子が深すぎます: " + f.dir.file("f64.mml") + " (64段まで)");
}

TEST(SourceLoader, UnreadableMainInputFails) {
  SourceFixture f;
  // A main input that cannot be read throws, whereas a missing include is just reported. The
  // second call checks that the message begins with the path.
  EXPECT_THROW(LoadSourceLines(f.conv, f.dir.file("missing.mml")), ConversionFailure);
  try {
    LoadSourceLines(f.conv, f.dir.file("missing.mml"));
  } catch (const ConversionFailure& e) {
    EXPECT_EQ(std::string(e.what()).rfind(f.dir.file("missing.mml") + ": ", 0), 0u) << e.what();
  }
}

TEST(SourceLoader, StandardInputAndItsEncoding) {
  SourceFixture f;
  // The name "-" takes its text from these bytes instead of a file, and they go through the same
  // line splitting and encoding check.
  f.conv.stdinBytes = "A c\r\n#title \xe6\x9b\xb2\n";
  EXPECT_EQ(LoadSourceLines(f.conv, "-"), (Lines{"A c", "#title 曲"}));
  EXPECT_EQ(f.conv.inputEncoding, Encoding::Utf8);
}

TEST(SourceLoader, Cp932FileIsDecoded) {
  SourceFixture f;
  Lines lines = f.Load("#title \x8b\xc8\n");  // "曲" in CP932
  EXPECT_EQ(lines, (Lines{"#title 曲"}));
  // Loading also records the encoding it found in the conversion.
  EXPECT_EQ(f.conv.inputEncoding, Encoding::Cp932);
}

}  // namespace
}  // namespace vivivav
