#pragma once
// One sample of the memory monitor.
#include <cstdint>

struct MemorySnapshot {
  float timestamp = 0.0f;          // game time in seconds since the application started
  std::int64_t totalMemory = 0;    // heap bytes
  std::int64_t usedMemory = 0;     // rise since the previous sample, bytes (negative when it fell)
};
