#pragma once
// Steps frames, with a millisecond of real time after each, until a condition holds: a generous
// deadline of real time, so that only what never gets there fails, however loaded the machine.
#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

inline bool stepUntil(const std::function<void()>& stepFrame, const std::function<bool()>& condition, double seconds = 30.0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    stepFrame();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

}  // namespace testing_support
