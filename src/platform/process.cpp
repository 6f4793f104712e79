#include "platform/process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vivivav {

namespace fs = std::filesystem;

bool RemoveFile(const std::string& path, std::string& error) {
  std::error_code ec;
  fs::remove(PathFromUtf8(path), ec);
  if (!ec) return true;
  error = ec.message();
  return false;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
#ifdef _WIN32
  const char separator = ';';
#else
  const char separator = ':';
#endif
  std::string all = path;
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(separator, start);
    if (end == std::string::npos) end = all.size();
    std::string dir = all.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    fs::path candidate = PathFromUtf8(dir) / PathFromUtf8(name);
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) {
#ifndef _WIN32
      if (::access(candidate.c_str(), X_OK) != 0) continue;
#endif
      return PathToUtf8(candidate);
    }
  }
  return {};
}

#ifndef _WIN32

namespace {

struct Child {
  pid_t pid = -1;
  int outFd = -1;
};

// fork and exec with a pipe that reports a failed exec back to the parent.
bool Spawn(const std::vector<std::string>& argv, const std::string& directory, ProcessOutput output, bool detach,
           Child& child, std::string& error) {
  if (argv.empty()) {
    error = "no program given";
    return false;
  }
  int outPipe[2] = {-1, -1};
  int execPipe[2];
  if (::pipe(execPipe) != 0 || (output == ProcessOutput::Capture && ::pipe(outPipe) != 0)) {
    error = std::strerror(errno);
    return false;
  }
  ::fcntl(execPipe[1], F_SETFD, FD_CLOEXEC);
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (auto& a : copy) args.push_back(a.data());
  args.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    if (detach) ::setsid();
    if (output == ProcessOutput::Capture) {
      ::dup2(outPipe[1], 1);
      ::dup2(outPipe[1], 2);
      ::close(outPipe[0]);
      ::close(outPipe[1]);
      int devnull = ::open("/dev/null", O_RDONLY);
      if (devnull >= 0) ::dup2(devnull, 0);
    }
    ::close(execPipe[0]);
    int code = 0;
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
      code = errno;
    } else {
      ::execvp(args[0], args.data());
      code = errno;
    }
    (void)!::write(execPipe[1], &code, sizeof code);
    ::_exit(127);
  }
  ::close(execPipe[1]);
  int code = 0;
  ssize_t n;
  do n = ::read(execPipe[0], &code, sizeof code);
  while (n < 0 && errno == EINTR);
  ::close(execPipe[0]);
  if (output == ProcessOutput::Capture) ::close(outPipe[1]);
  if (n == static_cast<ssize_t>(sizeof code)) {
    ::waitpid(pid, nullptr, 0);
    if (output == ProcessOutput::Capture) ::close(outPipe[0]);
    error = argv[0] + ": " + std::strerror(code);
    return false;
  }
  child.pid = pid;
  child.outFd = outPipe[0];
  return true;
}

}  // namespace

ProcessResult RunAndWait(const std::vector<std::string>& argv, const std::string& directory, ProcessOutput output,
                         const std::function<void()>& yield) {
  ProcessResult result;
  Child child;
  if (!Spawn(argv, directory, output, false, child, result.error)) return result;
  result.started = true;
  int status = 0;
  bool ended = false;
  bool pipeOpen = child.outFd >= 0;
  while (!ended || pipeOpen) {
    if (pipeOpen) {
      // Once the program has ended, only what is already written is read: a program it left
      // running in the background may hold the pipe open for as long as it likes.
      pollfd p{child.outFd, POLLIN, 0};
      int ready = ::poll(&p, 1, ended ? 0 : 20);
      if (ended && ready <= 0) {
        ::close(child.outFd);
        pipeOpen = false;
      } else if (ready > 0) {
        char buffer[4096];
        ssize_t n = ::read(child.outFd, buffer, sizeof buffer);
        if (n > 0) {
          result.output.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          ::close(child.outFd);
          pipeOpen = false;
        }
      }
    } else {
      ::usleep(20000);
    }
    if (!ended && ::waitpid(child.pid, &status, WNOHANG) == child.pid) ended = true;
    if (yield) yield();
  }
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

bool StartDetached(const std::vector<std::string>& argv, const std::string& directory, std::string& error) {
  // A double fork leaves no zombie behind for a program that is never waited for.
  pid_t middle = ::fork();
  if (middle < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (middle == 0) {
    Child child;
    std::string ignored;
    ::_exit(Spawn(argv, directory, ProcessOutput::Inherit, true, child, ignored) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(middle, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = argv.empty() ? "no program given" : argv[0] + ": cannot start";
  return false;
}

#else

namespace {

std::wstring Wide(const std::string& utf8) {
  int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

// Quotes only the words that need it: the command interpreter takes a quoted "/c" for a file name.
std::wstring CommandLine(const std::vector<std::string>& argv) {
  std::wstring line;
  for (const auto& a : argv) {
    if (!line.empty()) line += L' ';
    bool plain = !a.empty() && a.find_first_of(" \t\"") == std::string::npos;
    line += plain ? Wide(a) : L'"' + Wide(a) + L'"';
  }
  return line;
}

bool Start(const std::vector<std::string>& argv, const std::string& directory, ProcessOutput output,
           PROCESS_INFORMATION& pi, HANDLE& readEnd, std::string& error) {
  if (argv.empty()) {
    error = "no program given";
    return false;
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  HANDLE writeEnd = nullptr;
  readEnd = nullptr;
  if (output == ProcessOutput::Capture) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!::CreatePipe(&readEnd, &writeEnd, &sa, 0)) {
      error = "cannot create a pipe";
      return false;
    }
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    si.dwFlags |= STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  }
  std::wstring line = CommandLine(argv);
  std::wstring dir = Wide(directory);
  DWORD flags = output == ProcessOutput::Console ? CREATE_NEW_CONSOLE : CREATE_NO_WINDOW;
  BOOL ok = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, output == ProcessOutput::Capture, flags, nullptr,
                             directory.empty() ? nullptr : dir.c_str(), &si, &pi);
  if (writeEnd) ::CloseHandle(writeEnd);
  if (!ok) {
    if (readEnd) ::CloseHandle(readEnd);
    error = argv[0] + ": cannot start (error " + std::to_string(::GetLastError()) + ")";
    return false;
  }
  return true;
}

}  // namespace

ProcessResult RunAndWait(const std::vector<std::string>& argv, const std::string& directory, ProcessOutput output,
                         const std::function<void()>& yield) {
  ProcessResult result;
  PROCESS_INFORMATION pi{};
  HANDLE readEnd = nullptr;
  if (!Start(argv, directory, output, pi, readEnd, result.error)) return result;
  result.started = true;
  for (;;) {
    if (readEnd) {
      DWORD available = 0;
      while (::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        char buffer[4096];
        DWORD n = 0;
        if (!::ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) || n == 0) break;
        result.output.append(buffer, n);
      }
    }
    bool ended = ::WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0;
    if (yield) yield();
    if (ended) break;
  }
  if (readEnd) {
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) result.output.append(buffer, n);
    ::CloseHandle(readEnd);
  }
  DWORD code = 0;
  ::GetExitCodeProcess(pi.hProcess, &code);
  result.exitStatus = static_cast<int>(code);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return result;
}

bool StartDetached(const std::vector<std::string>& argv, const std::string& directory, std::string& error) {
  PROCESS_INFORMATION pi{};
  HANDLE readEnd = nullptr;
  if (!Start(argv, directory, ProcessOutput::Console, pi, readEnd, error)) return false;
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return true;
}

#endif

}  // namespace vivivav
