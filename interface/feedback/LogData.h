#pragma once
// One message waiting for the log console.
#include <string>

#include "engine/Log.h"

struct LogData {
  std::string Condition;
  std::string StackTrace;
  engine::LogType LogType = engine::LogType::Info;
};
