// Helpers shared by the tests: temporary directories, files, and running the real binary.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vivivav::test {

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

// Runs the built vivivav with the arguments in `dir`, with extra environment variables
// (VIVIVAV_INI defaults to a missing file in `dir`, so no stray settings file leaks in).
// `inChild` runs in the new process just before vivivav starts (a limit, another user); when it
// returns false the run ends with status 127.
RunResult RunVivivav(const std::vector<std::string>& args, const std::string& dir,
                     const std::map<std::string, std::string>& env = {}, const std::string& stdinText = "",
                     const std::function<bool()>& inChild = {});

// For a child about to run vivivav: the signals the tests send or rely on start with their default
// action, whatever the shell that ran the tests ignored (a background job ignores SIGINT).
void DefaultSignals();

// CR LF line ends turned into LF, for comparing with expected texts written with LF.
std::string Lf(const std::string& text);

}  // namespace vivivav::test
