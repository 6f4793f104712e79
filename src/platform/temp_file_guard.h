// Removes a half-written temporary file when the process is ended by a signal while writing.
#pragma once

#include <string>

namespace vivivav {

// While an instance lives, SIGINT, SIGTERM and SIGHUP delete `path` before the process ends;
// a signal that is ignored when the first guard is made stays ignored.
// Instances may live on several threads at once.
class TempFileGuard {
 public:
  explicit TempFileGuard(const std::string& path);
  ~TempFileGuard();
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

 private:
  int slot_ = -1;  // the place that holds `path` for the signal handler; -1 when none
};

}  // namespace vivivav
