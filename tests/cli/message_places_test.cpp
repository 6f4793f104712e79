// Every message stands at the place of its text in the file, through includes, track lines, key
// markers, macros and jumps; in the GNU form, in JSON and in English; the output never changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "core/conversion.h"
#include "support/test_support.h"

namespace vivivav {
namespace {

using test::ReadFile;
using test::RunVivivav;
using test::TempDir;
using test::WriteFile;

constexpr const char* kIncludeOn = "[Out]\nInclude=1\n";

struct PlaceCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // in.mml first
  std::string err;                                         // the whole of standard error
};

std::vector<PlaceCase> PlaceCases() {
  return {
      {"MainFile", {{"in.mml", "#TITLE t\nA l8  o99999 c\n"}}, "in.mml:2:7: warning: 数値が範囲外です: o99999\n"},
      // Found beside the file that includes it, named by the path it was opened with; a tab is one column.
      {"NestedInclude",
       {{"in.mml", "#INCLUDE sub/a.mml\n"}, {"sub/a.mml", "A c\n#INCLUDE b.mml\n"}, {"sub/b.mml", "\n\nA\tv99999\n"}},
       "sub/b.mml:3:3: warning: 数値が範囲外です: v99999\n"},
      // A block comment before the text moves nothing: columns count as written.
      {"AfterABlockComment", {{"in.mml", "A c /* x */ d {e\n"}}, "in.mml:1:15: warning: 連符が閉じていません: {e\n"},
      // The compiler's "/" comment is cut from the track text; the columns before it stay.
      {"LineWithSlashComment", {{"in.mml", "A c {d / e f\n"}}, "in.mml:1:5: warning: 連符が閉じていません: {d\n"},
      // Columns count characters, a Japanese one as one, also inside the comment that was cut.
      {"AfterACommentInJapanese",
       {{"in.mml", "A c /*ド*/ o99999\n"}},
       "in.mml:1:11: warning: 数値が範囲外です: o99999\n"},
      // Both tracks say it; the first place is shown.
      {"TwoTrackLine", {{"in.mml", "AB c  {d e\n"}}, "in.mml:1:7: warning: 連符が閉じていません: {de\n"},
      // The marker goes and signs are written after the c's: the column is the one as written.
      {"KeyMarkerLine", {{"in.mml", "A @_c+ c c q99999\n"}}, "in.mml:1:12: warning: 数値が範囲外です: q99999\n"},
      {"LetterMacro",
       {{"in.mml", "#TITLE example\n$Q o99999 c\nA l8 c d Q\nB l8 c d {e f\n"}},
       "in.mml:2:4: warning: 数値が範囲外です: o99999\n"
       "in.mml:3:10: note: $Q をここで展開\n"
       "in.mml:4:10: warning: 連符が閉じていません: {ef\n"},
      {"NamedMacro",
       {{"in.mml", "$riff c v99999\nA c $riff\n"}},
       "in.mml:1:9: warning: 数値が範囲外です: v99999\nin.mml:2:5: note: $riff をここで展開\n"},
      // Innermost first: $bas inside the text of $rif, and $rif in the track line.
      {"MacroInsideMacro",
       {{"in.mml", "$rif c $bas\n$bas q99999\nA $rif\n"}},
       "in.mml:2:6: warning: 数値が範囲外です: q99999\nin.mml:1:8: note: $bas をここで展開\n"
       "in.mml:3:3: note: $rif をここで展開\n"},
      // A one-letter macro is used by its letter, here the Q of "$Q" in the text of $P.
      {"LetterMacroInsideLetterMacro",
       {{"in.mml", "$P c $Q\n$Q {d\nA P\n"}},
       "in.mml:2:4: warning: 連符が閉じていません: {d\nin.mml:1:7: note: $Q をここで展開\n"
       "in.mml:3:3: note: $P をここで展開\n"},
      // The same behind a guarded command word ("EP" keeps its letters), which cuts the line into
      // pieces that are expanded one by one.
      {"LetterMacroInsideLetterMacroAfterAGuardedWord",
       {{"in.mml", "$R e\n$P c $Q\n$Q {d\nA R EP1 P\n"}},
       "in.mml:3:4: warning: 連符が閉じていません: {d\nin.mml:2:7: note: $Q をここで展開\n"
       "in.mml:4:9: note: $P をここで展開\n"},
      // The line that the jump plays again is the line as written.
      {"JumpReplay",
       {{"in.mml", "A c\nA @LABEL1 d o99999\nA e @JUMP1\n"}},
       "in.mml:2:13: warning: 数値が範囲外です: o99999\n"},
      {"IncludeLine",
       {{"in.mml", "A c\n#INCLUDE gone.mml\n"}},
       "in.mml:2:1: warning: #INCLUDEのファイルを開けません: gone.mml ("},
      {"DefinitionLine",
       {{"in.mml", "A c\n@EP99999 = {1}\n"}},
       "in.mml:2:1: warning: 数値が範囲外です: @EP99999 = {1}\n"},
      {"CommentLeftOpen",
       {{"in.mml", "A c\nA d /* e\nA f\n"}},
       "in.mml:2:5: warning: コメントが閉じていません: in.mml\n"},
      {"GlideOnTrackNotRebuilt",
       {{"in.mml", "A c\nB c4*e4\n"}},
       "in.mml:2:5: warning: "
       "トラックBのポルタメント・タイ・エコーは出力に反映されません。CompileTrackにBを加えてください\n"},
  };
}

class MessagePlaces : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(MessagePlaces, StandAtTheTextAsWritten) {
  const PlaceCase& c = GetParam();
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "sub");
  for (const auto& [name, text] : c.files) WriteFile(dir.file(name), text);
  WriteFile(dir.file("s.ini"), std::string(kIncludeOn) + "[Step]\nDelay=1\n");
  auto r = RunVivivav({"in.mml", "out.mml"}, dir.path().string(), {{"VIVIVAV_INI", dir.file("s.ini")}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Sources, MessagePlaces, ::testing::ValuesIn(PlaceCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MessagePlaces, StandardInputIsNamedSo) {
  TempDir dir;
  auto r = RunVivivav({"-", "out.mml"}, dir.path().string(), {}, "A c\nA o99999\n");
  EXPECT_EQ(r.err, "<stdin>:2:3: warning: 数値が範囲外です: o99999\n");
}

TEST(MessagePlaces, ASettingStandsAtItsLineOfTheSettingsFile) {
  TempDir dir;
  WriteFile(dir.file("in.mml"), "A c\n");
  WriteFile(dir.file("s.ini"), "[Out]\nInclude=1\n\niMeas=99999\n");
  auto r = RunVivivav({"in.mml", "out.mml"}, dir.path().string(), {{"VIVIVAV_INI", "s.ini"}});
  EXPECT_EQ(r.err, "s.ini:4: warning: 設定値が範囲外です: [Out] iMeas=99999 (既定値 4 を使います)\n");
}

TEST(MessagePlaces, WhatStopsTheConversionIsAnError) {
  TempDir dir;
  WriteFile(dir.file("in.mml"), "A c [d\n");
  WriteFile(dir.file("s.ini"), "[Out]\nCompileTrack=A\n");
  auto r = RunVivivav({"in.mml", "out.mml"}, dir.path().string(), {{"VIVIVAV_INI", dir.file("s.ini")}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "in.mml:1:5: error: ループが閉じていません: [\nvivivav: error: なんで？\n");
}

// A repeated text is listed once, but the data keeps where each occurrence stands: both tracks
// of a line, and every replay of a jump at the line as written.
TEST(MessagePlaces, EveryOccurrenceKeepsItsPlace) {
  TempDir dir;
  WriteFile(dir.file("in.mml"), "AB o99999\nC c @LABEL1\nC o99999\nC @JUMP1\n");
  Session session;
  RecordingHost host;
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  ConversionDriver(session, host, "in.mml", "out.mml", 1);
  std::filesystem::current_path(here);
  ASSERT_EQ(host.shown.size(), 1u);
  std::vector<SourcePlace> places;
  for (const auto& p : host.shown[0].places) places.push_back(p.at);
  EXPECT_EQ(places, (std::vector<SourcePlace>{{"in.mml", 1, 4}, {"in.mml", 1, 4}, {"in.mml", 3, 3}, {"in.mml", 3, 3}}));
}

nlohmann::json ParseLine(const std::string& line) { return nlohmann::json::parse(line); }

TEST(MessageForms, JsonLinesParseBackWithEveryField) {
  TempDir dir;
  WriteFile(dir.file("in.mml"), "$Q o99999 c\nA c \"Q\n");
  auto r = RunVivivav({"--messages=json", "in.mml", "out.mml"}, dir.path().string());
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.err);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  const nlohmann::json m = ParseLine(line);
  EXPECT_EQ(m["file"], "in.mml");
  EXPECT_EQ(m["line"], 1);
  EXPECT_EQ(m["column"], 4);
  EXPECT_EQ(m["endLine"], 1);
  EXPECT_EQ(m["endColumn"], 10);  // just after "o99999"
  EXPECT_EQ(m["severity"], "warning");
  EXPECT_EQ(m["code"], "number-out-of-range");
  EXPECT_EQ(m["text"], "数値が範囲外です: o99999");
  ASSERT_EQ(m["notes"].size(), 1u);
  EXPECT_EQ(m["notes"][0]["file"], "in.mml");
  EXPECT_EQ(m["notes"][0]["line"], 2);
  EXPECT_EQ(m["notes"][0]["column"], 6);
  EXPECT_EQ(m["notes"][0]["text"], "$Q をここで展開");
  EXPECT_FALSE(std::getline(lines, line)) << line;
}

TEST(MessageForms, JsonFailureAndTextsThatNeedEscaping) {
  TempDir dir;
  WriteFile(dir.file("in.mml"), "@EP1 = }1 \"x\\y{\n");
  auto r = RunVivivav({"--messages=json", "in.mml", "nodir/out.mml"}, dir.path().string());
  EXPECT_EQ(r.status, 1);
  std::istringstream lines(r.err);
  std::string line;
  std::vector<nlohmann::json> all;
  while (std::getline(lines, line)) all.push_back(ParseLine(line));
  ASSERT_EQ(all.size(), 2u) << r.err;
  EXPECT_EQ(all[0]["text"], "定義行の「{」の後に「}」がありません: @EP1 = }1 \"x\\y{");
  EXPECT_EQ(all[1]["severity"], "error");
  EXPECT_TRUE(all[1]["file"].is_null());
  EXPECT_NE(all[1]["text"].get<std::string>().find("nodir/out.mml: cannot write"), std::string::npos);
}

TEST(MessageForms, EnglishHasTheSamePlacesAndCodes) {
  TempDir dir;
  WriteFile(dir.file("in.mml"), "$Q o99999 c\nA c Q\n");
  auto r = RunVivivav({"--lang=en", "in.mml", "out.mml"}, dir.path().string());
  EXPECT_EQ(r.err, "in.mml:1:4: warning: number out of range: o99999\nin.mml:2:5: note: in the expansion of $Q here\n");
  auto env = RunVivivav({"--messages=json", "in.mml", "out2.mml"}, dir.path().string(), {{"VIVIVAV_LANG", "en"}});
  EXPECT_EQ(ParseLine(env.err.substr(0, env.err.find('\n')))["text"], "number out of range: o99999");
}

TEST(MessageForms, TheOutputIsTheSameInEveryForm) {
  TempDir dir;
  WriteFile(dir.file("in.mml"), "$Q o99999 c\nA c Q {d\nB @_c+ c*e v99999\n");
  WriteFile(dir.file("s.ini"), "[Step]\nDelay=1\n[Out]\nCompileTrack=B\nSeparate=1\n");
  const std::map<std::string, std::string> env{{"VIVIVAV_INI", dir.file("s.ini")}};
  std::vector<std::string> outputs;
  for (const auto& options : std::vector<std::vector<std::string>>{
           {}, {"--messages=json"}, {"--lang=en"}, {"--messages=json", "--lang=en"}}) {
    std::vector<std::string> args = options;
    args.insert(args.end(), {"in.mml", "out.mml"});
    auto r = RunVivivav(args, dir.path().string(), env);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.err.empty());
    outputs.push_back(ReadFile(dir.file("out.mml")));
  }
  for (const auto& o : outputs) EXPECT_EQ(o, outputs.front());
}

TEST(MessageForms, UnknownFormsAreUsageErrors) {
  TempDir dir;
  EXPECT_EQ(RunVivivav({"--messages=xml", "a", "b"}, dir.path().string()).status, 2);
  EXPECT_EQ(RunVivivav({"--lang=fr", "a", "b"}, dir.path().string()).status, 2);
}

}  // namespace
}  // namespace vivivav
