// A small client of the language server for the tests: runs the real binary with pipes and
// speaks the protocol's framing over them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vivivav::test {

class LspClient {
 public:
  using json = nlohmann::json;
  // Starts `vivivav --lsp <args>` in `dir` (VIVIVAV_INI as RunVivivav sets it, unless `env` does).
  LspClient(const std::string& dir, const std::vector<std::string>& args = {},
            const std::map<std::string, std::string>& env = {});
  ~LspClient();
  LspClient(const LspClient&) = delete;
  LspClient& operator=(const LspClient&) = delete;

  void SendRaw(const std::string& bytes);
  void Send(const json& message);  // framed
  // Sends a request and returns its id.
  int64_t Request(const std::string& method, const json& params = json::object());
  void Notify(const std::string& method, const json& params = json::object());
  // The answer to request `id` (other messages meanwhile are kept in `seen`); nothing on timeout.
  std::optional<json> Answer(int64_t id, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Request and answer at once; fails the test on timeout.
  json Call(const std::string& method, const json& params = json::object());
  // The next message, or nothing on timeout or at the end of the server's output.
  std::optional<json> Next(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // The first message (kept earlier in `seen` or coming) that `match` accepts; it is taken out.
  std::optional<json> WaitFor(const std::function<bool(const json&)>& match,
                              std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // initialize (with `params` merged in) and initialized.
  json Initialize(const json& params = json::object());

  // Closes the server's input; then waits for it to end and returns its status (-1 on timeout).
  void CloseInput();
  int WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // The server's resident memory in kB (Linux).
  long ResidentKb() const;

  std::vector<json> seen;  // messages read while waiting for others

 private:
  bool ReadMore(std::chrono::steady_clock::time_point until);
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffer_;
  int64_t nextId_ = 1;
  int status_ = -1;
};

// A "file:" URI of a path, as an editor sends it.
std::string FileUri(const std::string& path);
// A diagnostics notification for `uri`.
bool IsDiagnosticsFor(const nlohmann::json& message, const std::string& uri);

}  // namespace vivivav::test
