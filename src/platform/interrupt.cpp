/*
 * Turns SIGINT and SIGTERM into a flag that ordinary code polls, and on POSIX also into a byte in
 * a pipe, so that a poll on the descriptor wakes. The CaughtInterrupts constructor clears old
 * state and installs the handler; its destructor restores the dispositions it saved. The flag and
 * the pipe are shared by the whole process and outlive each instance.
 */
#include "platform/interrupt.h"

#include <csignal>
#include <cstdlib>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vivivav {

namespace {

// Holds the signal's number rather than 1, so one write in the handler serves both query
// functions.
volatile std::sig_atomic_t interrupted = 0;
#ifndef _WIN32
int wakePipe[2] = {-1, -1};
#endif

extern "C" void OnInterrupt(int signal) {
  interrupted = signal;
#ifdef _WIN32
  // The C runtime resets the handler before calling it.
  std::signal(signal, OnInterrupt);
#else
  if (wakePipe[1] >= 0) {
    char c = 1;
    // A full pipe already wakes the reader; nothing to do when the write fails.
    [[maybe_unused]] ssize_t n = ::write(wakePipe[1], &c, 1);
  }
#endif
}

constexpr int kSignals[2] = {SIGINT, SIGTERM};

}  // namespace

#ifdef _WIN32

struct CaughtInterrupts::Saved {
  void (*previous[2])(int) = {SIG_DFL, SIG_DFL};
  bool caught[2] = {false, false};
};

CaughtInterrupts::CaughtInterrupts() : saved_(new Saved) {
  interrupted = 0;
  for (int i = 0; i < 2; ++i) {
    saved_->previous[i] = std::signal(kSignals[i], OnInterrupt);
    // The call above has already replaced SIG_IGN, so it is put back; `caught` stays false and the
    // destructor skips this signal.
    if (saved_->previous[i] == SIG_IGN) {
      std::signal(kSignals[i], SIG_IGN);
      continue;
    }
    saved_->caught[i] = true;
  }
}

CaughtInterrupts::~CaughtInterrupts() {
  for (int i = 0; i < 2; ++i)
    if (saved_->caught[i]) std::signal(kSignals[i], saved_->previous[i]);
  delete saved_;
}

bool SignalIgnored(int signal) {
  // std::signal cannot query without setting, so the disposition is swapped out and restored.
  auto current = std::signal(signal, SIG_IGN);
  std::signal(signal, current);
  return current == SIG_IGN;
}

void EndBySignal(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal);
}

#else

struct CaughtInterrupts::Saved {
  struct sigaction previous[2];
  bool caught[2] = {false, false};
};

CaughtInterrupts::CaughtInterrupts() : saved_(new Saved) {
  // Made once and reused by later instances.
  if (wakePipe[0] < 0 && ::pipe(wakePipe) == 0) {
    for (int fd : wakePipe) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  // Cleared before the handler is installed below, so that a signal this instance catches is not
  // wiped.
  interrupted = 0;
  // Drains wake bytes of earlier interrupts; O_NONBLOCK makes the read fail on an empty pipe,
  // which ends the loop.
  for (char c; wakePipe[0] >= 0 && ::read(wakePipe[0], &c, 1) == 1;) {
  }
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking wait returns at once
  for (int i = 0; i < 2; ++i) {
    if (SignalIgnored(kSignals[i])) continue;
    saved_->caught[i] = ::sigaction(kSignals[i], &action, &saved_->previous[i]) == 0;
  }
}

CaughtInterrupts::~CaughtInterrupts() {
  for (int i = 0; i < 2; ++i)
    if (saved_->caught[i]) ::sigaction(kSignals[i], &saved_->previous[i], nullptr);
  delete saved_;
}

bool SignalIgnored(int signal) {
  struct sigaction current {};
  // With SA_SIGINFO set, sa_handler is not the member in use.
  return ::sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
         current.sa_handler == SIG_IGN;
}

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  // While blocked, a raised signal would only stay pending, and SIGTERM would end in exit status
  // 143 (128 + 15) instead of a death by signal.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);  // a signal whose default is not to end the process
}

#endif

bool Interrupted() { return interrupted != 0; }

int InterruptSignal() { return interrupted; }

int InterruptWakeFd() {
#ifdef _WIN32
  return -1;
#else
  return wakePipe[0];
#endif
}

}  // namespace vivivav
