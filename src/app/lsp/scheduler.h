// The conversion thread: converts a document once its edits have paused, one conversion at a
// time, and runs the jobs that requests hand it, so that the reading thread never waits on one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace vivivav::lsp {

class Scheduler {
 public:
  using Clock = std::chrono::steady_clock;
  // `convert` is called on the conversion thread with the URI of a document whose pause is over.
  explicit Scheduler(std::function<void(const std::string& uri)> convert);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Converts the document after `pause`; a later call for the same document starts the pause anew.
  void Schedule(const std::string& uri, Clock::duration pause);
  // Runs `job` on the conversion thread before any conversion that is due.
  void Post(std::function<void()> job);
  // Ends the thread once the work in hand is done (a conversion asks Stopping() to end early).
  void Stop();
  bool Stopping() const;

 private:
  void Run();

  std::function<void(const std::string&)> convert_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, Clock::time_point> due_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vivivav::lsp
