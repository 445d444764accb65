#pragma once
// Runs jobs on a thread of its own, one after another in the order they were handed over: for the
// work a frame must not wait for (a commit that syncs the disk, a file written whole). The
// destructor runs what is still handed over, then ends the thread, so nothing handed over is lost
// at quit.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "engine/Log.h"

namespace engine {

template <class Job>
class OrderedWorker {
 public:
  explicit OrderedWorker(std::function<void(const Job&)> work) : work_(std::move(work)), thread_([this] { run(); }) {}
  ~OrderedWorker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  OrderedWorker(const OrderedWorker&) = delete;
  OrderedWorker& operator=(const OrderedWorker&) = delete;

  // Hands one job over and returns at once.
  void add(Job job) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

  // Whether a job handed over has not yet run to its end.
  bool pending() const { return pending([](const Job&) { return true; }); }

  // Whether a job that has not yet run to its end is one that `matches`.
  template <class Predicate>
  bool pending(Predicate matches) const {
    std::lock_guard lock(mutex_);
    if (current_ && matches(*current_)) return true;
    for (const Job& job : queue_)
      if (matches(job)) return true;
    return false;
  }

  // Returns once every job handed over so far has run.
  void waitUntilDone() const {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !current_ && queue_.empty(); });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, with everything run
      current_.emplace(std::move(queue_.front()));
      queue_.pop_front();
      lock.unlock();
      // Other threads only read the running job (under the lock), so it is read here unlocked.
      try {
        work_(*current_);
      } catch (const std::exception& e) {
        // A job's failure is its own; the next ones still run.
        Log::error(std::string("A job of a worker thread failed: ") + e.what());
      }
      lock.lock();
      current_.reset();
      done_.notify_all();
    }
  }

  const std::function<void(const Job&)> work_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  mutable std::condition_variable done_;
  std::deque<Job> queue_;
  std::optional<Job> current_;  // the job running now
  bool stopping_ = false;
  std::thread thread_;  // last: started once everything above is made
};

}  // namespace engine
