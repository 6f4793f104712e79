/*
 * Gives tests a temporary directory, whole-file reading and writing, and a way to run the real
 * binary to its end. A run passes standard input, output and error through files in its directory,
 * not pipes, so the child can write much output while the parent just waits. The files are read
 * into the result and then removed.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace vivivav::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device rd;
  // Process id and random number keep tests running at the same time apart.
  path_ = fs::temp_directory_path() / ("vivivav-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken away rights on the directory, which would stop the removal. Errors go to
  // `ec`, so nothing is thrown from the destructor.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
  if (!f) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, without an error.
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) { return fs::exists(path); }

void DefaultSignals() {
  // Ignored signals stay ignored across execv, so a child would otherwise inherit that from the
  // test runner.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) ::signal(sig, SIG_DFL);
}

RunResult RunVivivav(const std::vector<std::string>& args, const std::string& dir,
                     const std::map<std::string, std::string>& env, const std::string& stdinText,
                     const std::function<bool()>& inChild) {
  std::string outPath = (fs::path(dir) / ".run.out").string();
  std::string errPath = (fs::path(dir) / ".run.err").string();
  std::string inPath = (fs::path(dir) / ".run.in").string();
  WriteFile(inPath, stdinText);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    int in = ::open(inPath.c_str(), O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    DefaultSignals();
    ::setenv("VIVIVAV_INI", (fs::path(dir) / ".no-settings.ini").c_str(), 1);
    ::unsetenv("VIVIVAV_DEVELOPER");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv;
    std::string bin = VIVIVAV_BINARY;
    argv.push_back(bin.data());
    // execv wants writable strings, and `args` is const.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Runs last, when directory, streams and environment are set, so it can still change them;
    // false ends the child with 127.
    if (inChild && !inChild()) ::_exit(127);
    ::execv(bin.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  RunResult r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  fs::remove(outPath);
  fs::remove(errPath);
  fs::remove(inPath);
  return r;
}

std::string Lf(const std::string& text) {
  std::string r;
  // Drops a "\r" only right before "\n": "a\r\nb\rc" becomes "a\nb\rc", and "\r\r\n" keeps its
  // first "\r".
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) r += text[i];
  return r;
}

}  // namespace vivivav::test
