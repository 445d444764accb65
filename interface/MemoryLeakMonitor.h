#pragma once
// Watches the heap while the application runs: one sample per interval of game time, a bounded
// history, an alarm in the log when one interval's rise passes the threshold, and on request a
// report with the trend. MB is 1048576 bytes, KB 1024; every conversion drops the fraction.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "interface/MemorySnapshot.h"

class MemoryLeakMonitor : public engine::Component {
  ENGINE_COMPONENT(MemoryLeakMonitor)
 public:
  static constexpr float kDefaultCheckInterval = 1.0f;

  float checkInterval = kDefaultCheckInterval;
  std::int32_t thresholdMB = 50;
  bool logDetails = false;
  std::int32_t maxSnapshots = 300;
  float checkTimer = 0.0f;
  std::int64_t previousMemory = 0;
  std::int64_t peakMemory = 0;
  std::vector<MemorySnapshot> snapshots;

  static void describe(engine::OperationTable<MemoryLeakMonitor>& ops);

  void GenerateReport();
  void Reset();
  // "Current", "Peak", "GC0", "GC1", "GC2", in this order.
  std::vector<std::pair<std::string, std::string>> GetMemoryInfo() const;
  // GetMemoryInfo as one line, for panel controls.
  std::string MemoryInfoText() const;

  static std::int64_t ToMB(std::int64_t bytes) { return bytes / 1048576; }
  static std::int64_t ToKB(std::int64_t bytes) { return bytes / 1024; }

 protected:
  void onStart() override;
  void onFrame() override;

 private:
  void CheckMemory();
  void LogGCStats() const;
};
