#pragma once
// A gate that the test opens. A server handler (or any other thread) waits at it, so that "the
// reply comes late" is an order of events the test decides, not a length of time that a slow or a
// fast machine may turn around. release(n) lets n passes through, whether they are already waiting
// or come later; open() lets every pass through for good (a fixture's teardown, so that no handler
// is left waiting when its server stops). A pass gives up after `cap`, so that a test that fails
// before it releases still ends.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testing_support {

class Gate {
 public:
  // Waits to be let through; false when the cap passed first.
  bool pass(std::chrono::seconds cap = std::chrono::seconds(120)) {
    std::unique_lock lock(mutex_);
    const bool through = changed_.wait_for(lock, cap, [this] { return open_ || permits_ > 0; });
    if (through && !open_) --permits_;
    return through;
  }
  void release(int passes = 1) {
    {
      std::lock_guard lock(mutex_);
      permits_ += passes;
    }
    changed_.notify_all();
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int permits_ = 0;
  bool open_ = false;
};

}  // namespace testing_support
