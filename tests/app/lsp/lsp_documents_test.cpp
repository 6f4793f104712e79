// Open buffers through the real binary: their conversions, diagnostics, versions, includes,
// the converted output and the documents an editor should never send.
#include <gtest/gtest.h>

#include "support/lsp_client.h"
#include "support/test_support.h"

namespace vivivav::test {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

json OpenParams(const std::string& uri, const std::string& text, int version = 1) {
  return {{"textDocument", {{"uri", uri}, {"languageId", "mml"}, {"version", version}, {"text", text}}}};
}

json FullChange(const std::string& uri, int version, const std::string& text) {
  return {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", {{{"text", text}}}}};
}

std::vector<std::string> MessagesOf(const json& notification) {
  std::vector<std::string> texts;
  for (const auto& d : notification["params"]["diagnostics"]) texts.push_back(d["message"]);
  return texts;
}

// A session with an initialized server in a fresh directory.
struct Session {
  explicit Session(const std::map<std::string, std::string>& env = {}, const json& init = json::object())
      : client(dir.path().string(), {}, env) {
    client.Initialize(init);
  }
  json Diagnostics(const std::string& uri) {
    auto d = client.WaitFor([&](const json& m) { return IsDiagnosticsFor(m, uri); });
    EXPECT_TRUE(d) << "no diagnostics for " << uri;
    return d ? *d : json::object();
  }
  TempDir dir;
  LspClient client;
};

TEST(LspDocuments, DiagnosticsComeForTheBufferAndClearWhenAnUnsavedEditFixesIt) {
  Session s;
  const std::string path = s.dir.file("song.mml");
  WriteFile(path, "A cde\n");  // the disk holds no fault: the buffer is what is converted
  const std::string uri = FileUri(path);
  s.client.Notify("textDocument/didOpen", OpenParams(uri, "A l8 cde\nA {fg\n"));
  json d = s.Diagnostics(uri);
  EXPECT_EQ(d["params"]["version"], 1);
  ASSERT_EQ(MessagesOf(d), std::vector<std::string>{"連符が閉じていません: {fg"});
  const json& first = d["params"]["diagnostics"][0];
  EXPECT_EQ(first["severity"], 2);
  EXPECT_EQ(first["source"], "vivivav");
  // An incremental edit: "}4" typed after "fg".
  s.client.Notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", 2}}},
                   {"contentChanges",
                    {{{"range", {{"start", {{"line", 1}, {"character", 5}}}, {"end", {{"line", 1}, {"character", 5}}}}},
                      {"text", "}4"}}}}});
  d = s.Diagnostics(uri);
  EXPECT_EQ(d["params"]["version"], 2);
  EXPECT_TRUE(d["params"]["diagnostics"].empty());
  json out = s.client.Call("workspace/executeCommand", {{"command", "vivivav.convertedOutput"}, {"arguments", {uri}}});
  EXPECT_EQ(out["result"], "A l8 cde\r\nA {fg}4\r\n");
  // Closing clears what the document said.
  s.client.Notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
}

// Each occurrence stands at its text: in the song, in the file it includes, inside a macro with the
// use as related information; English because the editor's locale is.
TEST(LspDocuments, DiagnosticsStandAtTheirTextInEveryFileWithCodesAndMacroNotes) {
  TempDir dir;
  WriteFile(dir.file("settings.ini"), "[Out]\r\nInclude=1\r\n");
  WriteFile(dir.file("inc.mml"), "A o99999 c\n");
  LspClient client(dir.path().string(), {}, {{"VIVIVAV_INI", dir.file("settings.ini")}});
  client.Initialize({{"locale", "en-GB"}});
  const std::string song = FileUri(dir.file("song.mml")), inc = FileUri(dir.file("inc.mml"));
  client.Notify("textDocument/didOpen", OpenParams(song, "#INCLUDE \"inc.mml\"\n$Q o5 {d\nA c Q\nB o99999 e\n"));
  auto included = client.WaitFor([&](const json& m) { return IsDiagnosticsFor(m, inc); });
  auto own = client.WaitFor([&](const json& m) { return IsDiagnosticsFor(m, song); });
  ASSERT_TRUE(included && own);
  // "o99999" twice: once in each file, each at its "o".
  const json& i = (*included)["params"]["diagnostics"];
  ASSERT_EQ(i.size(), 1u) << i.dump();
  EXPECT_EQ(i[0]["code"], "number-out-of-range");
  EXPECT_EQ(i[0]["message"], "number out of range: o99999");
  EXPECT_EQ(i[0]["range"], json::parse(R"({"start":{"line":0,"character":2},"end":{"line":0,"character":8}})"));
  std::map<std::string, json> byCode;
  for (const auto& d : (*own)["params"]["diagnostics"]) byCode[d["code"]] = d;
  ASSERT_EQ(byCode.size(), 2u) << (*own).dump();
  EXPECT_EQ(byCode["number-out-of-range"]["range"]["start"], json::parse(R"({"line":3,"character":2})"));
  const json& tuplet = byCode["tuplet-not-closed"];
  EXPECT_EQ(tuplet["range"]["start"], json::parse(R"({"line":1,"character":6})"));  // the "{" in the macro
  ASSERT_EQ(tuplet["relatedInformation"].size(), 1u);
  EXPECT_EQ(tuplet["relatedInformation"][0]["message"], "in the expansion of $Q here");
  EXPECT_EQ(tuplet["relatedInformation"][0]["location"]["range"]["start"], json::parse(R"({"line":2,"character":4})"));
  // Fixed in the song only: the include keeps its own.
  client.Notify("textDocument/didChange", FullChange(song, 2, "#INCLUDE \"inc.mml\"\nA c\n"));
  auto cleared =
      client.WaitFor([&](const json& m) { return IsDiagnosticsFor(m, song) && m["params"]["version"] == 2; });
  ASSERT_TRUE(cleared);
  EXPECT_TRUE((*cleared)["params"]["diagnostics"].empty());
}

// The column of an edit counts UTF-16 units unless the editor offered UTF-8 bytes.
TEST(LspDocuments, IncrementalEditsCountCharactersInTheNegotiatedUnits) {
  struct Case {
    json capabilities;
    const char* encoding;
    int end;  // after the "g" of "A /*日本𝄞*/ {fg a" in those units
  };
  const Case cases[] = {
      {json::object(), "utf-16", 14},
      {{{"general", {{"positionEncodings", {"utf-8", "utf-16"}}}}}, "utf-8", 20},
  };
  for (const auto& c : cases) {
    TempDir dir;
    LspClient client(dir.path().string());
    json init = client.Initialize({{"capabilities", c.capabilities}});
    EXPECT_EQ(init["result"]["capabilities"]["positionEncoding"], c.encoding);
    const std::string uri = FileUri(dir.file("song.mml"));
    client.Notify("textDocument/didOpen", OpenParams(uri, "A /*日本\xF0\x9D\x84\x9E*/ {fg a\nB c\n"));
    const json at = {{"line", 0}, {"character", c.end}};
    client.Notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", 2}}},
                   {"contentChanges", {{{"range", {{"start", at}, {"end", at}}}, {"text", "}4"}}}}});
    auto d = client.WaitFor([&](const json& m) { return IsDiagnosticsFor(m, uri) && m["params"]["version"] == 2; });
    ASSERT_TRUE(d) << c.encoding;
    EXPECT_TRUE((*d)["params"]["diagnostics"].empty()) << c.encoding << ": " << (*d).dump();
    json out = client.Call("workspace/executeCommand", {{"command", "vivivav.convertedOutput"}, {"arguments", {uri}}});
    EXPECT_EQ(out["result"], "A {fg}4 a\r\nB c\r\n") << c.encoding;
  }
}

// Edits faster than the pause: only the last version is converted, and nothing older is ever shown.
TEST(LspDocuments, NewerEditsSupersedeOlderOnesAndNoStaleResultIsPublished) {
  Session s;
  const std::string uri = FileUri(s.dir.file("song.mml"));
  s.client.Notify("textDocument/didOpen", OpenParams(uri, "A {c\n"));
  for (int v = 2; v <= 40; ++v)
    s.client.Notify("textDocument/didChange", FullChange(uri, v, v % 2 ? "A {c\n" : "A [c\n"));
  s.client.Notify("textDocument/didChange", FullChange(uri, 41, "A cde\n"));
  json d = s.Diagnostics(uri);
  EXPECT_EQ(d["params"]["version"], 41);
  EXPECT_TRUE(d["params"]["diagnostics"].empty());
  // Nothing else follows for this document.
  EXPECT_FALSE(s.client.WaitFor([&](const json& m) { return IsDiagnosticsFor(m, uri); }, 600ms));
}

TEST(LspDocuments, ConvertedOutputIsTheCommandLinesOutputAndIncludesPreferOpenBuffers) {
  TempDir dir;
  WriteFile(dir.file("settings.ini"), "[Step]\r\nDelay=1\r\n[Out]\r\nInclude=1\r\nCompileTrack=AB\r\n");
  WriteFile(dir.file("part.mml"), "@v3 = {15 14 13}\nB o3 c4 e4 g4\n");
  WriteFile(dir.file("song.mml"), "#TITLE t\n#INCLUDE \"part.mml\"\n@EP5 = {1 2 3}\nA t120 l8 o4 c*>c @v3 EP5 DL0 g\n");
  const std::map<std::string, std::string> env = {{"VIVIVAV_INI", dir.file("settings.ini")}};
  LspClient client(dir.path().string(), {}, env);
  client.Initialize();
  const std::string song = FileUri(dir.file("song.mml")), part = FileUri(dir.file("part.mml"));
  auto converted = [&] {
    return client.Call("workspace/executeCommand", {{"command", "vivivav.convertedOutput"}, {"arguments", {song}}});
  };
  // Not open: the files on disk, exactly as the command line converts them.
  RunResult cli = RunVivivav({"song.mml", "out.mml"}, dir.path().string(), env);
  ASSERT_EQ(cli.status, 0) << cli.err;
  EXPECT_EQ(converted()["result"], ReadFile(dir.file("out.mml")));
  // An open, unsaved buffer of the included file takes its place.
  client.Notify("textDocument/didOpen", OpenParams(part, "@v3 = {15 14 13}\nB o3 d4\n"));
  const std::string withBuffer = converted()["result"];
  EXPECT_NE(withBuffer.find("d4"), std::string::npos) << withBuffer;
}

// An edit of an open included file converts the open songs that include it again.
TEST(LspDocuments, EditingAnIncludedBufferConvertsTheSongsThatReadIt) {
  TempDir dir;
  WriteFile(dir.file("settings.ini"), "[Out]\r\nInclude=1\r\n");
  LspClient client(dir.path().string(), {}, {{"VIVIVAV_INI", dir.file("settings.ini")}});
  client.Initialize();
  const std::string song = FileUri(dir.file("song.mml")), part = FileUri(dir.file("part.mml"));
  client.Notify("textDocument/didOpen", OpenParams(part, "B c\n"));
  client.Notify("textDocument/didOpen", OpenParams(song, "#INCLUDE \"part.mml\"\nA c\n"));
  ASSERT_TRUE(client.WaitFor([&](const json& m) { return IsDiagnosticsFor(m, song); }));
  client.seen.clear();
  client.Notify("textDocument/didChange", FullChange(part, 2, "B {c\n"));
  auto again = client.WaitFor([&](const json& m) { return IsDiagnosticsFor(m, song); });
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)["params"]["version"], 1);  // the song itself did not change
  json out = client.Call("workspace/executeCommand", {{"command", "vivivav.convertedOutput"}, {"arguments", {song}}});
  EXPECT_EQ(out["result"], "B {c\r\nA c\r\n");
}

TEST(LspDocuments, ARequestCancelledBeforeItsTurnIsAnsweredAsCancelled) {
  Session s({}, {{"initializationOptions", {{"pause", 0}}}});
  // A long song keeps the conversion thread busy while the request and its cancel arrive. It is
  // long enough to stay busy for a good while even on a fast build, so that a loaded machine that
  // holds back the reading thread still sees the cancel first.
  std::string song = "A l16 o4\n";
  while (song.size() < 4000000) song += "A cdefgab>c<bagfedc [cdef]4 {ceg}4\n";
  const std::string big = FileUri(s.dir.file("big.mml")), small = FileUri(s.dir.file("small.mml"));
  s.client.Notify("textDocument/didOpen", OpenParams(big, song));
  const int64_t id =
      s.client.Request("workspace/executeCommand", {{"command", "vivivav.convertedOutput"}, {"arguments", {small}}});
  s.client.Notify("$/cancelRequest", {{"id", id}});
  s.client.Notify("$/cancelRequest", {{"id", 9999}});  // no such request: ignored
  auto answer = s.client.Answer(id, 60s);
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["error"]["code"], -32800);
}

TEST(LspDocuments, DocumentsAnEditorShouldNeverSendGetAnswersNotCrashes) {
  Session s;
  // Binary garbage (every code point below 0x800, controls included).
  std::string garbage;
  for (int round = 0; round < 4; ++round)
    for (char32_t c = 1; c < 0x800; c += 7) {
      if (c < 0x80) {
        garbage += static_cast<char>(c);
      } else {
        garbage += static_cast<char>(0xC0 | (c >> 6));
        garbage += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
  const std::string junk = FileUri(s.dir.file("junk.mml"));
  s.client.Notify("textDocument/didOpen", OpenParams(junk, garbage));
  s.Diagnostics(junk);
  EXPECT_TRUE(s.client.Call("textDocument/documentSymbol", {{"textDocument", {{"uri", junk}}}}).contains("result"));
  // 20 MB: refused with one error, not converted.
  const std::string huge = FileUri(s.dir.file("huge.mml"));
  s.client.Notify("textDocument/didOpen", OpenParams(huge, std::string(20 << 20, 'c')));
  json d = s.Diagnostics(huge);
  ASSERT_EQ(d["params"]["diagnostics"].size(), 1u);
  EXPECT_EQ(d["params"]["diagnostics"][0]["severity"], 1);
  // Not a file: kept, never converted, every question answered with nothing.
  const std::string untitled = "untitled:Untitled-1";
  s.client.Notify("textDocument/didOpen", OpenParams(untitled, "A {c\n"));
  const json at = {{"textDocument", {{"uri", untitled}}}, {"position", {{"line", 0}, {"character", 2}}}};
  EXPECT_TRUE(s.client.Call("textDocument/hover", at)["result"].is_null());
  EXPECT_EQ(s.client.Call("textDocument/completion", at)["result"], json::array());
  json out =
      s.client.Call("workspace/executeCommand", {{"command", "vivivav.convertedOutput"}, {"arguments", {untitled}}});
  EXPECT_EQ(out["error"]["code"], -32803);
  // Positions far outside the text, and edits of a document that is not open.
  const json far = {{"textDocument", {{"uri", junk}}}, {"position", {{"line", 99999}, {"character", -5}}}};
  EXPECT_TRUE(s.client.Call("textDocument/definition", far).contains("result"));
  s.client.Notify("textDocument/didChange", FullChange(FileUri(s.dir.file("never.mml")), 3, "A c"));
  EXPECT_TRUE(s.client.Call("shutdown").contains("result"));
  s.client.Notify("exit");
  EXPECT_EQ(s.client.WaitExit(), 0);
}

}  // namespace
}  // namespace vivivav::test
