#include "platform/stdio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/text_file.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace vivivav {

namespace {

#ifdef _WIN32
std::string WideToUtf8(const wchar_t* wide) {
  int len = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (len <= 1) return {};
  std::string out(static_cast<size_t>(len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), len, nullptr, nullptr);
  out.resize(static_cast<size_t>(len - 1));
  return out;
}
#endif

std::string ErrnoText() { return errno ? std::strerror(errno) : "I/O error"; }

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
#ifdef _WIN32
  int wargc = 0;
  wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
  if (wargv) {
    std::vector<std::string> args;
    for (int i = 1; i < wargc; ++i) args.push_back(WideToUtf8(wargv[i]));
    LocalFree(wargv);
    return args;
  }
#endif
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

void PrepareConsole() {
#ifdef _WIN32
  SetConsoleOutputCP(CP_UTF8);
#endif
}

void UseBinaryStandardStreams() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

bool ReadStandardInput(std::string& bytes, std::string& error) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  bytes.clear();
  char buffer[65536];
  errno = 0;
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    // Capped as files are: an endless pipe is refused rather than read until memory runs out.
    if (bytes.size() + n > kMaxTextFileBytes) {
      bytes.clear();
      error = "standard input: is larger than " + std::to_string(kMaxTextFileBytes >> 20) + " MB";
      return false;
    }
    bytes.append(buffer, n);
  }
  if (std::ferror(stdin)) {
    error = "cannot read standard input: " + ErrnoText();
    return false;
  }
  return true;
}

bool WriteStandardOutput(FileBytes bytes, std::string& error) {
#ifdef _WIN32
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
  errno = 0;
  bool ok = std::fwrite(bytes.head.data(), 1, bytes.head.size(), stdout) == bytes.head.size();
  for (auto piece : bytes.body) ok = ok && std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
  ok = std::fflush(stdout) == 0 && ok;
  if (!ok) error = "cannot write standard output: " + ErrnoText();
  return ok;
#else
  // Past the stream's buffer, which is flushed first so that what was put there stays before:
  // a long text's lines go out a thousand at a time rather than copied through it.
  errno = 0;
  if (std::fflush(stdout) != 0) {
    error = "cannot write standard output: " + ErrnoText();
    return false;
  }
  std::string why;
  if (WriteToDescriptor(fileno(stdout), bytes, why)) return true;
  error = "cannot write standard output: " + why;
  return false;
#endif
}

}  // namespace vivivav
