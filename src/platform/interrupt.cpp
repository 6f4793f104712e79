#include "platform/interrupt.h"

#include <csignal>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vivivav {

namespace {

volatile std::sig_atomic_t interrupted = 0;
#ifndef _WIN32
int wakePipe[2] = {-1, -1};
#endif

extern "C" void OnInterrupt(int) {
  interrupted = 1;
#ifndef _WIN32
  if (wakePipe[1] >= 0) {
    char c = 1;
    // A full pipe already wakes the reader; nothing to do when the write fails.
    [[maybe_unused]] ssize_t n = ::write(wakePipe[1], &c, 1);
  }
#endif
}

}  // namespace

void CatchInterrupts() {
#ifdef _WIN32
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
#else
  if (wakePipe[0] < 0 && ::pipe(wakePipe) == 0) {
    for (int fd : wakePipe) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking wait returns at once
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
#endif
}

bool Interrupted() { return interrupted != 0; }

int InterruptWakeFd() {
#ifdef _WIN32
  return -1;
#else
  return wakePipe[0];
#endif
}

}  // namespace vivivav
