#include "platform/process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/interrupt.h"
#include "platform/paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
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
  pid_t group = 0;        // its own process group, or 0 when it shares this process's
  bool terminal = false;  // it was given the terminal
};

// Who reads and signals from the terminal: a process outside the foreground group that asks
// is stopped, unless it holds SIGTTOU back.
void GiveTerminal(pid_t group) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &block, &old);
  ::tcsetpgrp(0, group);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

// With SIGCHLD ignored the system reaps children itself and no status can be waited for; the
// default is put in place while a child runs (its own children then start with it too).
class ChildStatusKept {
 public:
  ChildStatusKept() {
    struct sigaction current {};
    if (::sigaction(SIGCHLD, nullptr, &current) != 0) return;
    bool reaped = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
    if (!reaped && !(current.sa_flags & SA_NOCLDWAIT)) return;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    changed_ = ::sigaction(SIGCHLD, &fallback, &previous_) == 0;
  }
  ~ChildStatusKept() {
    if (changed_) ::sigaction(SIGCHLD, &previous_, nullptr);
  }
  ChildStatusKept(const ChildStatusKept&) = delete;
  ChildStatusKept& operator=(const ChildStatusKept&) = delete;

 private:
  struct sigaction previous_ {};
  bool changed_ = false;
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
  // A group of its own lets an interrupt end the program and all it started; a process that
  // leads its group (a shell's job) shares it, so that the shell's job control still sees the
  // program. Never a group of a caller's: ending it would end the caller.
  const bool ownGroup = !detach && ::getpgrp() != ::getpid();
  const bool terminal = ownGroup && output != ProcessOutput::Capture && ::isatty(0) && ::tcgetpgrp(0) == ::getpgrp();

  pid_t pid = ::fork();
  if (pid < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    if (detach) ::setsid();
    if (ownGroup) ::setpgid(0, 0);
    if (terminal) GiveTerminal(::getpid());  // both sides ask, so no order between them matters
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
  if (ownGroup) ::setpgid(pid, pid);
  if (terminal) GiveTerminal(pid);
  ::close(execPipe[1]);
  int code = 0;
  ssize_t n;
  do n = ::read(execPipe[0], &code, sizeof code);
  while (n < 0 && errno == EINTR);
  ::close(execPipe[0]);
  if (output == ProcessOutput::Capture) ::close(outPipe[1]);
  if (n == static_cast<ssize_t>(sizeof code)) {
    ::waitpid(pid, nullptr, 0);
    if (terminal) GiveTerminal(::getpgrp());
    if (output == ProcessOutput::Capture) ::close(outPipe[0]);
    error = argv[0] + ": " + std::strerror(code);
    return false;
  }
  child.pid = pid;
  child.outFd = outPipe[0];
  child.group = ownGroup ? pid : 0;
  child.terminal = terminal;
  return true;
}

// The child's end, once: true when it has ended (`known` tells whether its status could be had;
// ECHILD means something else reaped it).
bool Reaped(const Child& child, bool block, int& status, bool& known) {
  for (;;) {
    pid_t r = ::waitpid(child.pid, &status, block ? 0 : WNOHANG);
    if (r == child.pid) return known = true;
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return !(known = false);
    return false;
  }
}

bool HandlerInstalled(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 &&
         ((current.sa_flags & SA_SIGINFO) || (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN));
}

// Asks the child's group to end, gives it two seconds, then kills what is left of it.
void EndGroup(const Child& child, bool& ended, int& status, bool& known) {
  // A shared group holds this process too, which only notes the signal while it catches it.
  pid_t target = child.group > 0 ? -child.group : (HandlerInstalled(SIGTERM) ? 0 : child.pid);
  ::kill(target, SIGTERM);
  ::kill(target, SIGCONT);  // a stopped program would never see the SIGTERM
  for (int i = 0; i < 100 && !ended; ++i) {
    ::usleep(20000);
    ended = Reaped(child, false, status, known);
  }
  if (child.group > 0) {
    ::kill(-child.group, SIGKILL);
  } else if (!ended) {
    ::kill(child.pid, SIGKILL);
  }
  if (!ended) ended = Reaped(child, true, status, known);
}

}  // namespace

ProcessResult RunAndWait(const std::vector<std::string>& argv, const std::string& directory, ProcessOutput output,
                         const std::function<void()>& yield) {
  ProcessResult result;
  ChildStatusKept keep;
  Child child;
  if (!Spawn(argv, directory, output, false, child, result.error)) return result;
  result.started = true;
  int status = 0;
  bool ended = false, known = false;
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
    if (!ended) ended = Reaped(child, false, status, known);
    // Also when the program has just ended: an interrupt sent to the whole group may end the
    // batch before this process looks, and what the batch left running must end all the same.
    if (!result.interrupt && Interrupted()) {
      result.interrupt = InterruptSignal();
      EndGroup(child, ended, status, known);
    }
    if (yield) yield();
  }
  // Ctrl+C went to the program alone while it held the terminal: the user meant all of it.
  if (!result.interrupt && child.terminal && known && WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) {
    result.interrupt = SIGINT;
    EndGroup(child, ended, status, known);
  }
  if (child.terminal) GiveTerminal(::getpgrp());
  if (known) result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

bool StartDetached(const std::vector<std::string>& argv, const std::string& directory, std::string& error) {
  ChildStatusKept keep;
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
           PROCESS_INFORMATION& pi, HANDLE& readEnd, std::string& error, bool suspended = false) {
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
  if (suspended) flags |= CREATE_SUSPENDED;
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

// Reads what the pipe holds now, never waiting for more: a program the batch left running may
// keep its end open for as long as it likes.
void ReadAvailable(HANDLE readEnd, std::string& output) {
  DWORD available = 0;
  while (::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    char buffer[4096];
    DWORD n = 0;
    if (!::ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) || n == 0) break;
    output.append(buffer, n);
  }
}

}  // namespace

ProcessResult RunAndWait(const std::vector<std::string>& argv, const std::string& directory, ProcessOutput output,
                         const std::function<void()>& yield) {
  ProcessResult result;
  PROCESS_INFORMATION pi{};
  HANDLE readEnd = nullptr;
  if (!Start(argv, directory, output, pi, readEnd, result.error, true)) return result;
  result.started = true;
  // A job holds the program and what it starts, so that an interrupt can end them all; where
  // no job can be had, the program alone is ended.
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job && !::AssignProcessToJobObject(job, pi.hProcess)) {
    ::CloseHandle(job);
    job = nullptr;
  }
  ::ResumeThread(pi.hThread);
  for (;;) {
    if (readEnd) ReadAvailable(readEnd, result.output);
    bool ended = ::WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0;
    if (!result.interrupt && Interrupted()) {  // also as it ends: the job may hold what it left running
      result.interrupt = InterruptSignal();
      if (!job || !::TerminateJobObject(job, 128 + result.interrupt))
        ::TerminateProcess(pi.hProcess, 128 + result.interrupt);
      ::WaitForSingleObject(pi.hProcess, INFINITE);
      ended = true;
    }
    if (yield) yield();
    if (ended) break;
  }
  if (readEnd) {
    ReadAvailable(readEnd, result.output);
    ::CloseHandle(readEnd);
  }
  DWORD code = 0;
  ::GetExitCodeProcess(pi.hProcess, &code);
  result.exitStatus = static_cast<int>(code);
  if (job) ::CloseHandle(job);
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
