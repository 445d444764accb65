#pragma once
// One message waiting for the file logger's drain.
#include <chrono>
#include <cstdint>
#include <string>

#include "engine/Log.h"

struct LogItem {
  std::string messageString;
  std::string stackTrace;
  engine::LogType logType = engine::LogType::Info;
  std::chrono::system_clock::time_point time;
  std::string fileName;
  std::int32_t lineNumber = 0;
  std::string locationInfo;
};
