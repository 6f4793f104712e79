#include "platform/temp_file_guard.h"

#include <csignal>
#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace vivivav {

namespace {

// A signal handler may only touch plain static storage; one file is written at a time.
char g_path[4096];
volatile std::sig_atomic_t g_armed = 0;

#ifndef _WIN32
struct sigaction g_previous[3];
const int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int sig) {
  if (g_armed) ::unlink(g_path);
  for (int i = 0; i < 3; ++i)
    if (kSignals[i] == sig) ::sigaction(sig, &g_previous[i], nullptr);
  ::raise(sig);
}
#endif

}  // namespace

TempFileGuard::TempFileGuard(const std::string& path) {
  if (path.size() >= sizeof g_path) return;
  std::memcpy(g_path, path.c_str(), path.size() + 1);
  g_armed = 1;
#ifndef _WIN32
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &action, &g_previous[i]);
#endif
}

TempFileGuard::~TempFileGuard() {
  if (!g_armed) return;
  g_armed = 0;
#ifndef _WIN32
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
#endif
}

}  // namespace vivivav
