#include "platform/temp_file_guard.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

#include "platform/interrupt.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace vivivav {

namespace {

// A signal handler may only touch plain static storage. Several files may be written at once
// (the analysis files of tracks worked on in parallel), so there is a fixed set of places.
constexpr int kSlots = 32;
struct Slot {
  char path[4096];
  std::atomic<int> armed{0};  // lock-free, so the handler may read it
};
Slot g_slots[kSlots];
std::mutex g_mutex;  // guards claiming places and installing the handler, never taken by it
int g_guards = 0;

#ifndef _WIN32
struct sigaction g_previous[3];
bool g_installed[3];  // false for a signal that was ignored: nohup's hangup must not cost the output
const int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int sig) {
  for (auto& slot : g_slots)
    if (slot.armed.load()) ::unlink(slot.path);
  for (int i = 0; i < 3; ++i)
    if (kSignals[i] == sig) ::sigaction(sig, &g_previous[i], nullptr);
  ::raise(sig);
}
#endif

}  // namespace

TempFileGuard::TempFileGuard(const std::string& path) {
  if (path.size() >= sizeof g_slots[0].path) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  // Beyond the places, a file is written unguarded rather than not at all.
  for (int i = 0; i < kSlots; ++i) {
    if (g_slots[i].armed.load()) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].armed.store(1);
    slot_ = i;
    break;
  }
  if (slot_ < 0 || g_guards++ > 0) return;
#ifndef _WIN32
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i)
    g_installed[i] = !SignalIgnored(kSignals[i]) && ::sigaction(kSignals[i], &action, &g_previous[i]) == 0;
#endif
}

TempFileGuard::~TempFileGuard() {
  if (slot_ < 0) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_slots[slot_].armed.store(0);
  if (--g_guards > 0) return;
#ifndef _WIN32
  for (int i = 0; i < 3; ++i)
    if (g_installed[i]) ::sigaction(kSignals[i], &g_previous[i], nullptr);
#endif
}

}  // namespace vivivav
