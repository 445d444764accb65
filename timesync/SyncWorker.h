#pragma once
// A time client's worker thread and what stops it. The client starts it when it starts and resumes
// it each time it is turned on again; it stops it when it is turned off, at quit and when it goes.
// Stopping wakes the worker from its sleep on the client's wake signal and cuts an exchange in
// flight short, so neither switching off nor quitting waits out a receive time-out.
#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "timesync/UdpExchange.h"
#include "timesync/WakeSignal.h"

class SyncWorker {
 public:
  explicit SyncWorker(WakeSignal& wake) : wake_(wake) {}
  ~SyncWorker() { stop(); }
  SyncWorker(const SyncWorker&) = delete;
  SyncWorker& operator=(const SyncWorker&) = delete;

  // Runs `loop` on the worker's thread, now and at every resume.
  void start(std::function<void()> loop) {
    loop_ = std::move(loop);
    resume();
  }
  // True when the worker runs again; false before the first start or while it runs.
  bool resume() {
    if (!loop_ || thread_.joinable()) return false;
    running_ = true;
    canceller_.reset();
    thread_ = std::thread(loop_);
    return true;
  }
  void stop() {
    running_ = false;
    wake_.set();
    canceller_.cancel();
    if (thread_.joinable()) thread_.join();
  }

  // What the loop runs on: false once it is to end.
  bool running() const { return running_; }
  // For the exchanges the loop runs, so that a stop cuts them short.
  const UdpCanceller* canceller() const { return &canceller_; }

 private:
  WakeSignal& wake_;
  std::function<void()> loop_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  UdpCanceller canceller_;
};
