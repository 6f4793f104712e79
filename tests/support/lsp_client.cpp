/*
 * Runs the server binary as a child process with pipes on its standard input and output, and
 * exchanges JSON messages framed by a Content-Length header. Outgoing messages go straight to the
 * pipe; incoming bytes gather in one buffer, from which whole messages are cut. Waiting for a
 * certain message parks the others in `seen`, so answers and notifications may come in any order.
 * The child's exit status is stored once it is reaped, and later waits and the destructor rely on
 * that.
 */
#include "support/lsp_client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vivivav::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

LspClient::LspClient(const std::string& dir, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env) {
  int toServer[2], fromServer[2];
  if (::pipe(toServer) != 0 || ::pipe(fromServer) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ == 0) {
    // A child that fails here or at execv ends with 127, which WaitExit later returns.
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(toServer[0], 0);
    ::dup2(fromServer[1], 1);
    // A write end of its own input left open in the child would keep it from seeing end of file
    // after CloseInput.
    for (int fd : {toServer[0], toServer[1], fromServer[0], fromServer[1]}) ::close(fd);
    ::setenv("VIVIVAV_INI", (fs::path(dir) / ".no-settings.ini").c_str(), 1);
    ::unsetenv("VIVIVAV_DEVELOPER");
    // Applied last, so that the caller's entries win over the settings above.
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    std::vector<std::string> words = {VIVIVAV_BINARY, "--lsp"};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers lead into `words`, which must not change from here until execv.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(VIVIVAV_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(toServer[0]);
  ::close(fromServer[1]);
  in_ = toServer[1];
  out_ = fromServer[0];
  ::signal(SIGPIPE, SIG_IGN);
}

LspClient::~LspClient() {
  CloseInput();
  // With its input closed the server can end by itself; it is killed only after five seconds.
  if (status_ < 0 && pid_ > 0 && WaitExit(std::chrono::seconds(5)) < 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
}

void LspClient::SendRaw(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
    // SIGPIPE is ignored, so writing to a server that has ended returns -1 here and the rest is
    // dropped.
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void LspClient::Send(const json& message) {
  const std::string body = message.dump();
  SendRaw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

int64_t LspClient::Request(const std::string& method, const json& params) {
  const int64_t id = nextId_++;
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
  return id;
}

void LspClient::Notify(const std::string& method, const json& params) {
  Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

bool LspClient::ReadMore(Clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  // Timeout, poll error and end of output all give false; with 0 ms left, bytes already waiting
  // are still read.
  if (left < 0) return false;
  pollfd p{out_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
  char chunk[65536];
  ssize_t n = ::read(out_, chunk, sizeof chunk);
  if (n <= 0) return false;
  buffer_.append(chunk, static_cast<size_t>(n));
  return true;
}

std::optional<LspClient::json> LspClient::Next(std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  while (true) {
    size_t end = buffer_.find("\r\n\r\n");
    if (end != std::string::npos) {
      size_t at = buffer_.find("Content-Length: ");
      if (at == std::string::npos || at > end)
        throw std::runtime_error("bad header from server: " + buffer_.substr(0, end));
      // For "Content-Length: 52" `at` is 0 and `end` 18, so the digits are the 2 characters from
      // 16; the message takes 18 + 4 + 52 bytes.
      const size_t length = std::stoul(buffer_.substr(at + 16, end - at - 16));
      if (buffer_.size() >= end + 4 + length) {
        json message = json::parse(buffer_.substr(end + 4, length));
        buffer_.erase(0, end + 4 + length);
        return message;
      }
    }
    // Reached only without a whole message in the buffer, so one already there is returned even
    // with a zero timeout.
    if (!ReadMore(until)) return std::nullopt;
  }
}

std::optional<LspClient::json> LspClient::WaitFor(const std::function<bool(const json&)>& match,
                                                  std::chrono::milliseconds timeout) {
  for (auto it = seen.begin(); it != seen.end(); ++it) {
    if (match(*it)) {
      json found = *it;
      seen.erase(it);
      return found;
    }
  }
  const auto until = Clock::now() + timeout;
  while (Clock::now() < until) {
    auto message = Next(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
    if (!message) return std::nullopt;
    if (match(*message)) return message;
    // Parked in order of arrival, so a later WaitFor finds the oldest match first.
    seen.push_back(std::move(*message));
  }
  return std::nullopt;
}

std::optional<LspClient::json> LspClient::Answer(int64_t id, std::chrono::milliseconds timeout) {
  // A request from the server has an id too, possibly an equal one; only its "method" tells it
  // from an answer.
  return WaitFor([&](const json& m) { return m.contains("id") && m["id"] == id && !m.contains("method"); }, timeout);
}

LspClient::json LspClient::Call(const std::string& method, const json& params) {
  auto answer = Answer(Request(method, params));
  if (!answer) {
    ADD_FAILURE() << "no answer to " << method;
    return json::object();
  }
  return *answer;
}

LspClient::json LspClient::Initialize(const json& params) {
  json p = {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", json::object()}};
  // Replaces whole top-level keys: a "capabilities" in `params` takes the place of the empty
  // object.
  p.update(params);
  json answer = Call("initialize", p);
  Notify("initialized");
  return answer;
}

void LspClient::CloseInput() {
  if (in_ >= 0) ::close(in_);
  // Makes a second call harmless, such as the destructor's after a test has closed the input.
  in_ = -1;
}

int LspClient::WaitExit(std::chrono::milliseconds timeout) {
  if (status_ >= 0) return status_;
  const auto until = Clock::now() + timeout;
  while (Clock::now() < until) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // Exit code 3 gives 3, death by signal 9 gives 137. It is kept because a child can be reaped
      // only once.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    ::usleep(5000);
  }
  return -1;
}

long LspClient::ResidentKb() const {
  std::ifstream f("/proc/" + std::to_string(pid_) + "/status");
  std::string word;
  while (f >> word)
    if (word == "VmRSS:") {
      long kb = 0;
      f >> kb;
      return kb;
    }
  return -1;
}

std::string FileUri(const std::string& path) { return "file://" + fs::absolute(path).lexically_normal().string(); }

bool IsDiagnosticsFor(const nlohmann::json& message, const std::string& uri) {
  // An answer has no "method" and fails the first test, so "params" is not looked up in it.
  return message.value("method", "") == "textDocument/publishDiagnostics" && message["params"]["uri"] == uri;
}

}  // namespace vivivav::test
