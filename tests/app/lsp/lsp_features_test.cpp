// Hover, go to definition, outline and completion through the real binary, on one small song.
#include <gtest/gtest.h>

#include "support/lsp_client.h"
#include "support/test_support.h"

namespace vivivav::test {
namespace {

using json = nlohmann::json;

// Lines from 0; columns of the texts hovered are given in each case.
const char* const kSong =
    "#TITLE features\n"                          // 0
    "@v3 = {15 14 13}\n"                         // 1
    "@v9 = {15 14 13}\n"                         // 2  the same values: merged with @v3
    "@EP5 = {1 2 3}\n"                           // 3
    "$Q o5 c\n"                                  // 4
    "$bass l8 o2 $riff\n"                        // 5
    "#INCLUDE \"parts.mml\"\n"                   // 6
    "A l8 o4 cde @v9 Q $bass EP5 EP7 @LABEL1\n"  // 7
    "AB gab @JUMP1 ; Q in a comment\n"           // 8
    "B $riff / Q for the compiler @JUMP1\n"      // 9
    "A Q\n";                                     // 10
const char* const kParts = "$riff cdef\nB @LABEL1 o3 c\n";

class LspFeatures : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir.file("settings.ini"), "[Out]\r\nInclude=1\r\n");
    WriteFile(dir.file("parts.mml"), kParts);
    client = std::make_unique<LspClient>(dir.path().string(), std::vector<std::string>{"--lang=en"},
                                         std::map<std::string, std::string>{{"VIVIVAV_INI", dir.file("settings.ini")}});
    client->Initialize();
    uri = FileUri(dir.file("song.mml"));
    client->Notify("textDocument/didOpen",
                   {{"textDocument", {{"uri", uri}, {"languageId", "mml"}, {"version", 1}, {"text", kSong}}}});
    ASSERT_TRUE(client->WaitFor([&](const json& m) { return IsDiagnosticsFor(m, uri); }));
  }
  json At(int line, int character) {
    return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
  }
  TempDir dir;
  std::unique_ptr<LspClient> client;
  std::string uri;
};

TEST_F(LspFeatures, HoverTellsWhatMacrosAndDefinitionsBecome) {
  struct Case {
    int line, character;
    std::vector<std::string> says;  // each must occur; empty: no hover at all
  };
  const Case cases[] = {
      {7, 12, {"@v9", "@v9 = {15 14 13}", "song.mml:3", "in the output: `@v0`"}},  // merged, renumbered
      {7, 16, {"macro** `Q`", "o5 c", "song.mml:5"}},
      // "$riff" is defined after "$bass", so the expansion of "$bass" takes it in.
      {7, 20, {"`$bass`", "l8 o2 $riff", "expands to", "l8 o2 cdef"}},
      {7, 29, {"@EP7", "not defined"}},
      {3, 2, {"@EP5 = {1 2 3}", "in the output: `@EP0`"}},  // the definition line itself
      {6, 3, {"parts.mml"}},                                // the include line names its file
      {8, 16, {}},                                          // "Q" inside a ";" comment
      {9, 10, {}},                                          // "Q" after the compiler's "/"
      {10, 0, {}},                                          // the track letter "A" is no macro use
      {10, 2, {"macro** `Q`"}},
      // Notes: octave, length, ticks, measure:beat and what is in force, renumbered as in the output.
      {7, 10, {"**e** in track A", "octave 4", "length `8` (default) = 1920 ticks", "at 1:2 (measure:beat)"}},
      {8, 3, {"**g** in track B", "octave 3", "**g** in track A", "octave 2", "`@v0`", "`EP7`"}},  // two tracks
      {4, 6, {"**c** in track A", "octave 5", "at 1:2 + 24/48"}},  // in the macro, as its first use plays it
  };
  for (const auto& c : cases) {
    json hover = client->Call("textDocument/hover", At(c.line, c.character))["result"];
    if (c.says.empty()) {
      EXPECT_TRUE(hover.is_null()) << c.line << ":" << c.character << " " << hover.dump();
      continue;
    }
    ASSERT_FALSE(hover.is_null()) << c.line << ":" << c.character;
    const std::string text = hover["contents"]["value"];
    for (const auto& s : c.says)
      EXPECT_NE(text.find(s), std::string::npos) << c.line << ":" << c.character << " " << text;
  }
}

TEST_F(LspFeatures, DefinitionGoesToMacroLinesDefinitionLinesLabelsAndIncludedFiles) {
  struct Case {
    int line, character;
    const char* file;  // nullptr: no definition
    int targetLine;
  };
  const Case cases[] = {
      {7, 12, "song.mml", 2},   // @v9
      {7, 16, "song.mml", 4},   // Q
      {5, 14, "parts.mml", 0},  // $riff inside a macro line, defined in the include
      {9, 4, "parts.mml", 0},   // $riff in a track line
      {9, 30, nullptr, 0},      // @JUMP1 after "/" is read by nobody: no jump
      {6, 2, "parts.mml", 0},   // #INCLUDE
      {7, 29, nullptr, 0},      // EP7 is not defined
  };
  for (const auto& c : cases) {
    json target = client->Call("textDocument/definition", At(c.line, c.character))["result"];
    if (!c.file) {
      EXPECT_TRUE(target.is_null()) << c.line << ":" << c.character;
      continue;
    }
    ASSERT_FALSE(target.is_null()) << c.line << ":" << c.character;
    EXPECT_EQ(target["uri"], FileUri(dir.file(c.file))) << c.line << ":" << c.character;
    EXPECT_EQ(target["range"]["start"]["line"], c.targetLine) << c.line << ":" << c.character;
  }
}

// A jump of two tracks goes to the first "@LABEL1" of each: B's in the include, A's further on.
TEST_F(LspFeatures, AJumpOfSeveralTracksHasATargetInEach) {
  json targets = client->Call("textDocument/definition", At(8, 8))["result"];
  ASSERT_TRUE(targets.is_array()) << targets.dump();
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0]["uri"], uri);  // A
  EXPECT_EQ(targets[0]["range"]["start"]["line"], 7);
  EXPECT_EQ(targets[1]["uri"], FileUri(dir.file("parts.mml")));  // B
  EXPECT_EQ(targets[1]["range"]["start"]["line"], 1);
}

TEST_F(LspFeatures, OutlineListsTracksMacrosDefinitionsAndLabels) {
  json symbols = client->Call("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"];
  std::vector<std::string> names;
  for (const auto& s : symbols) names.push_back(s["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"track A", "track B", "$Q", "$bass", "@EP", "@v"}));
  const json& a = symbols[0];
  EXPECT_EQ(a["range"]["start"]["line"], 7);
  EXPECT_EQ(a["range"]["end"]["line"], 10);
  EXPECT_EQ(a["children"][0]["name"], "@LABEL1");
  EXPECT_EQ(symbols[1]["range"]["start"]["line"], 8);
  EXPECT_EQ(symbols[5]["children"].size(), 2u);  // @v3 and @v9
}

TEST_F(LspFeatures, CompletionOffersMacroNamesDefinedNumbersAndDescribedCommands) {
  auto labels = [&](int line, int character) {
    std::vector<std::string> all;
    const json answer = client->Call("textDocument/completion", At(line, character));
    for (const auto& item : answer["result"]) all.push_back(item["label"]);
    return all;
  };
  EXPECT_EQ(labels(7, 19), (std::vector<std::string>{"$bass", "$riff"}));  // after "$", in the order read
  EXPECT_EQ(labels(7, 14), (std::vector<std::string>{"@v3", "@v9"}));      // after "@v9"'s "@v"
  json commands = client->Call("textDocument/completion", At(8, 6))["result"];
  bool found = false;
  for (const auto& item : commands)
    if (item["label"] == "EPOF") found = item.value("detail", "") == "pitch envelope off";
  EXPECT_TRUE(found) << commands.dump();
}

}  // namespace
}  // namespace vivivav::test
