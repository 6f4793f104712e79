// A server runs for hours: its memory must not grow with the edits it has seen.
#include <gtest/gtest.h>

#include "support/lsp_client.h"
#include "support/test_support.h"

namespace vivivav::test {
namespace {

using json = nlohmann::json;

TEST(LspMemory, ResidentMemoryStaysFlatOverTenThousandEdits) {
#ifdef VIVIVAV_SANITIZED
  GTEST_SKIP() << "a sanitizer's quarantine of freed memory hides growth and invents it";
#endif
  TempDir dir;
  LspClient client(dir.path().string());
  client.Initialize({{"initializationOptions", {{"pause", 0}}}});
  const std::string uri = FileUri(dir.file("song.mml"));
  std::string head = "@v1 = {15 14 13}\n@EP2 = {1 2 3}\n$Q o5 c\n";
  std::string song = head + "A t120 l8 o4 cde Q @v1 EP2 c*>c {fga}4\nB l4 o3 c e g [ce]2\n";
  client.Notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "mml"}, {"version", 1}, {"text", song}}}});
  long after1000 = 0;
  for (int version = 2; version <= 10001; ++version) {
    // Each edit retypes the tempo and a note, with new values (new texts for the conversion to
    // keep, if it kept any); every tenth leaves a fault, so messages come and go.
    const json range = {{"start", {{"line", 3}, {"character", 3}}}, {"end", {{"line", 3}, {"character", 6}}}};
    std::string tempo = std::to_string(100 + version % 900);
    tempo.resize(3, '0');
    client.Notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}},
                                             {"contentChanges", {{{"range", range}, {"text", tempo}}}}});
    if (version % 10 == 0) {
      const json brace = {{"start", {{"line", 3}, {"character", 32}}}, {"end", {{"line", 3}, {"character", 33}}}};
      client.Notify("textDocument/didChange",
                    {{"textDocument", {{"uri", uri}, {"version", version}}},
                     {"contentChanges", {{{"range", brace}, {"text", version % 20 ? "[" : "{"}}}}});
    }
    auto published =
        client.WaitFor([&](const json& m) { return IsDiagnosticsFor(m, uri) && m["params"]["version"] == version; });
    ASSERT_TRUE(published) << "no diagnostics for version " << version;
    client.seen.clear();  // older versions' diagnostics that were already on their way
    if (version == 1001) after1000 = client.ResidentKb();
  }
  const long after10000 = client.ResidentKb();
  ASSERT_GT(after1000, 0);
  EXPECT_LT(after10000 - after1000, 4 * 1024)
      << "resident kB after 1,000 edits " << after1000 << ", after 10,000 " << after10000;
  EXPECT_TRUE(client.Call("shutdown").contains("result"));
}

}  // namespace
}  // namespace vivivav::test
