#pragma once
// The signal a time client's worker sleeps on between exchanges: the main thread sets it to ask for
// an exchange (and to wake the worker for a quit); the worker waits for it with a time-out. An
// auto-reset signal is cleared by the wait that sees it, so any number of requests while the worker
// is busy make one more wake; a manual-reset one stays set until cleared.
#include <chrono>
#include <condition_variable>
#include <mutex>

class WakeSignal {
 public:
  enum class Reset { Auto, Manual };

  explicit WakeSignal(Reset reset) : reset_(reset) {}

  void set() {
    {
      std::lock_guard lock(mutex_);
      set_ = true;
    }
    changed_.notify_all();
  }
  void clear() {
    std::lock_guard lock(mutex_);
    set_ = false;
  }
  // True when the signal was set within the time-out (an auto-reset signal is then cleared).
  bool waitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const bool wasSet = changed_.wait_for(lock, timeout, [this] { return set_; });
    if (reset_ == Reset::Auto) set_ = false;
    return wasSet;
  }

 private:
  const Reset reset_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};
