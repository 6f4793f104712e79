/*
 * Runs jobs and conversions one at a time on a single thread. Run takes waiting jobs first, then
 * obeys a stop, then converts the document due earliest. The mutex guards the queues and the flag,
 * and is released around each job or conversion, so that these can call Schedule, Post and
 * Stopping.
 */
#include "app/lsp/scheduler.h"

#include <algorithm>

namespace vivivav::lsp {

// The thread is the last member, so everything Run uses exists before it starts.
Scheduler::Scheduler(std::function<void(const std::string& uri)> convert)
    : convert_(std::move(convert)), thread_([this] { Run(); }) {}

Scheduler::~Scheduler() { Stop(); }

void Scheduler::Schedule(const std::string& uri, Clock::duration pause) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    due_[uri] = Clock::now() + pause;
  }
  wake_.notify_all();
}

void Scheduler::Post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

// Conversions still due are dropped. A second call does nothing more.
void Scheduler::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool Scheduler::Stopping() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopping_;
}

void Scheduler::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    if (!jobs_.empty()) {
      // Jobs answer requests: they run even when stopping, so that no request goes unanswered.
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
      continue;
    }
    if (stopping_) return;
    if (due_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto first =
        std::min_element(due_.begin(), due_.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    if (first->second > Clock::now()) {
      wake_.wait_until(lock, first->second);
      continue;
    }
    std::string uri = first->first;
    // Erased before converting, so an edit made meanwhile schedules a new conversion.
    due_.erase(first);
    lock.unlock();
    convert_(uri);
    lock.lock();
  }
}

}  // namespace vivivav::lsp
