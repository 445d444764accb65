#pragma once
// Seconds on a monotonic clock, in double: the real-time stamps that the time clients' workers and
// the main thread both read (the engine's clock is the main thread's alone).
#include <chrono>

namespace MonotonicClock {

inline double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace MonotonicClock
