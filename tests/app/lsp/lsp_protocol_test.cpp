// The language server through the real binary: lifecycle, framing, errors and bad input.
#include <gtest/gtest.h>

#include "support/lsp_client.h"
#include "support/test_support.h"

namespace vivivav::test {
namespace {

using json = nlohmann::json;

// Gives 0 for an answer without "error", so a request that wrongly succeeds shows up as a mismatch
// with 0 instead of a throw on a missing key.
int ErrorCodeOf(const json& answer) { return answer.contains("error") ? answer["error"]["code"].get<int>() : 0; }

// The exit code depends on whether "shutdown" came before the end. Each block starts a server of
// its own, because a process can end only once.
TEST(LspLifecycle, ShutdownThenExitEndsWithZeroAndExitAloneWithOne) {
  TempDir dir;
  {
    LspClient client(dir.path().string());
    json init = client.Initialize();
    const json& caps = init["result"]["capabilities"];
    EXPECT_EQ(caps["textDocumentSync"]["change"], 2);  // incremental
    EXPECT_EQ(caps["executeCommandProvider"]["commands"][0], "vivivav.convertedOutput");
    // The answer must be there before the hover below is sent, or the refusal would not prove that
    // the state had changed.
    EXPECT_TRUE(client.Call("shutdown").contains("result"));
    // After shutdown only exit is welcome.
    EXPECT_EQ(ErrorCodeOf(client.Call("textDocument/hover", {})), -32600);
    client.Notify("exit");
    EXPECT_EQ(client.WaitExit(), 0);
  }
  {
    LspClient client(dir.path().string());
    client.Initialize();
    client.Notify("exit");
    EXPECT_EQ(client.WaitExit(), 1);
  }
  {
    LspClient client(dir.path().string());
    client.Initialize();
    // Closing the input without "shutdown" counts like a bare "exit": the process must end by
    // itself, with 1.
    client.CloseInput();  // the editor went away
    EXPECT_EQ(client.WaitExit(), 1);
  }
}

// An editor that quits at once still gets every answer it asked for, in order, before "shutdown"'s.
TEST(LspLifecycle, RequestsBeforeShutdownAreAnsweredFirstThoughExitFollowsAtOnce) {
  TempDir dir;
  WriteFile(dir.file("song.mml"), "A cde\n");
  LspClient client(dir.path().string());
  client.Initialize();
  // Request only sends and hands back the id. Call would wait for the answer, and then the three
  // messages would not be queued together.
  const int64_t output = client.Request("workspace/executeCommand", {{"command", "vivivav.convertedOutput"},
                                                                     {"arguments", {FileUri(dir.file("song.mml"))}}});
  const int64_t shutdown = client.Request("shutdown");
  client.Notify("exit");
  // The declarators are evaluated from left to right, so first holds the message that arrived
  // earlier; the id checks below therefore test the order.
  auto first = client.Next(), second = client.Next();
  ASSERT_TRUE(first && second);
  EXPECT_EQ((*first)["id"], output);
  // The song was never opened with didOpen, so its text comes from the disk; the output ends its
  // line with CR LF although the source has LF alone.
  EXPECT_EQ((*first)["result"], "A cde\r\n");
  EXPECT_EQ((*second)["id"], shutdown);
  EXPECT_EQ(client.WaitExit(), 0);
}

TEST(LspLifecycle, RequestsBeforeInitializeAndUnknownMethodsAreRefused) {
  TempDir dir;
  LspClient client(dir.path().string());
  // -32002 is the protocol's code for a server that is not initialized yet; the same method gets
  // -32602 further down, once only its parameters are wrong.
  EXPECT_EQ(ErrorCodeOf(client.Call("textDocument/hover", {})), -32002);
  client.Notify("textDocument/didOpen", {{"textDocument", {{"uri", "file:///x.mml"}, {"text", "A {c"}}}});  // dropped
  client.Initialize();
  // A second "initialize" is an invalid request, not a restart of the session.
  EXPECT_EQ(ErrorCodeOf(client.Call("initialize", {{"capabilities", json::object()}})), -32600);
  EXPECT_EQ(ErrorCodeOf(client.Call("textDocument/formatting", {})), -32601);
  client.Notify("workspace/somethingNew", {{"a", 1}});  // unknown notifications need nothing
  // The uri is a number where a string belongs: the method is known, so the parameters are blamed.
  EXPECT_EQ(ErrorCodeOf(client.Call("textDocument/hover", {{"textDocument", {{"uri", 3}}}})), -32602);
  EXPECT_TRUE(client.Call("shutdown").contains("result"));
}

// Each bad message gets an error answer without id, and the session goes on with the next one.
TEST(LspFraming, BadMessagesAreAnsweredAndTheSessionGoesOn) {
  struct Case {
    const char* what;
    std::string bytes;
    int code;
  };
  // Counts bytes, so the header is right for each body and only the body is at fault. The two
  // cases without frame have their fault in the header.
  auto frame = [](const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  const Case cases[] = {
      {"malformed JSON", frame("{\"jsonrpc"), -32700},
      {"no length", "Content-Type: application/json\r\n\r\n", -32700},
      {"length no number", "Content-Length: twelve\r\n\r\n", -32700},
      {"not an object", frame("[1,2,3]"), -32600},
      {"invalid UTF-8", frame("{\"a\":\"\xff\xfe\"}"), -32700},
      {"id of a wrong type", frame(R"({"jsonrpc":"2.0","id":[1],"method":"x"})"), -32600},
  };
  TempDir dir;
  LspClient client(dir.path().string());
  client.Initialize();
  for (const auto& c : cases) {
    // SendRaw passes the bytes on unframed, so a broken header reaches the server as written.
    client.SendRaw(c.bytes);
    auto answer = client.Next();
    ASSERT_TRUE(answer) << c.what;
    EXPECT_TRUE((*answer)["id"].is_null()) << c.what;
    EXPECT_EQ(ErrorCodeOf(*answer), c.code) << c.what;
  }
  EXPECT_TRUE(client.Call("shutdown").contains("result"));
  client.Notify("exit");
  EXPECT_EQ(client.WaitExit(), 0);
}

TEST(LspFraming, MessagesSplitAnywhereAndHeadersInAnyCaseAreRead) {
  TempDir dir;
  LspClient client(dir.path().string());
  const std::string body = R"({"jsonrpc":"2.0","id":7,"method":"initialize","params":{"capabilities":{}}})";
  // The length header is in lower case and is not the last one, so the reader has to go on to the
  // blank line before it counts the body.
  const std::string bytes = "content-length: " + std::to_string(body.size()) +
                            "\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n" + body;
  // One byte per write: header names, the blank line and the JSON text can each be cut at any
  // point.
  for (char c : bytes) client.SendRaw(std::string(1, c));
  auto answer = client.Answer(7);
  ASSERT_TRUE(answer);
  EXPECT_TRUE((*answer)["result"].contains("capabilities"));
}

}  // namespace
}  // namespace vivivav::test
