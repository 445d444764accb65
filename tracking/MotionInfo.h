#pragma once
// One motion tracker as the enterprise service last listed it.
#include <cstdint>
#include <string>

struct MotionInfo {
  std::int64_t id = 0;
  std::string SN;
  std::int32_t state = 0;  // connect state when listed; 1 = connected
};
