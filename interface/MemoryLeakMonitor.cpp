/*
 * Samples the heap from onFrame whenever checkInterval of game time has built up, and compares it
 * with previousMemory, the figure of the sample before. CheckMemory adds to the history and raises
 * the alarm; GenerateReport reads that history together with one fresh heap figure. onStart and
 * Reset set the baseline and the peak, and the peak outlives the samples that the bounded history
 * drops.
 */
#include "interface/MemoryLeakMonitor.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Time.h"
#include "interface/HeapGauge.h"

void MemoryLeakMonitor::describe(engine::OperationTable<MemoryLeakMonitor>& ops) {
  ops.add("GenerateReport", &MemoryLeakMonitor::GenerateReport)
      .add("Reset", &MemoryLeakMonitor::Reset)
      .add("GetMemoryInfo", &MemoryLeakMonitor::MemoryInfoText);
}

void MemoryLeakMonitor::onStart() {
  // An interval of 0 (or less) would sample on every frame and make the alarm's "in 0s" meaningless.
  if (!(checkInterval > 0.0f)) {
    // The negated test also catches NaN, for which a plain "<= 0" would be false.
    engine::Log::warning(fmt::format("[MemoryMonitor] checkInterval {} is not above 0; {} s is used", checkInterval,
                                     kDefaultCheckInterval));
    checkInterval = kDefaultCheckInterval;
  }
  previousMemory = HeapGauge::heapBytes();
  peakMemory = previousMemory;
  engine::Log::info(fmt::format("[MemoryMonitor] Started monitoring. Initial memory: {}MB", ToMB(previousMemory)));
}

void MemoryLeakMonitor::onFrame() {
  checkTimer += static_cast<float>(engine::Time::delta());
  if (checkTimer >= checkInterval) {
    CheckMemory();
    // Starts again from zero without carrying the overshoot: with frames of 0.4 s and an interval
    // of 1 s, a sample comes every 1.2 s.
    checkTimer = 0.0f;
  }
}

void MemoryLeakMonitor::CheckMemory() {
  const std::int64_t current = HeapGauge::heapBytes();
  const std::int64_t rise = current - previousMemory;
  snapshots.push_back({static_cast<float>(engine::Time::gameTime()), current, rise});
  // A negative maxSnapshots counts as 0, since the cast would turn it into a huge size; with 0 no
  // sample is kept and the report finds nothing.
  const std::size_t keep = static_cast<std::size_t>(std::max(maxSnapshots, 0));
  if (snapshots.size() > keep) snapshots.erase(snapshots.begin(), snapshots.begin() + (snapshots.size() - keep));
  peakMemory = std::max(peakMemory, current);

  if (rise > 0) {
    const std::int64_t riseMB = ToMB(rise);
    if (logDetails)
      engine::Log::info(fmt::format("[MemoryMonitor] Memory: {}MB (↑{}MB) | Peak: {}MB | Frame: {}", ToMB(current),
                                    riseMB, ToMB(peakMemory), engine::Time::frameCount()));
    // Compares whole megabytes, strictly: with a threshold of 50, a rise of 50.9 MB becomes 50 and
    // stays quiet, and the alarm starts at 51 MB.
    if (riseMB > thresholdMB) {
      engine::Log::error(fmt::format("⚠️ [MemoryMonitor] MEMORY SPIKE! Increased by {}MB in {}s", riseMB, checkInterval));
      engine::Log::error(fmt::format("   Current: {}MB | Peak: {}MB", ToMB(current), ToMB(peakMemory)));
      LogGCStats();
    }
  }
  // Moves the baseline last, after the rise has been taken from the old one; it follows falls as
  // well, so a later rise counts from the lower figure.
  previousMemory = current;
}

void MemoryLeakMonitor::LogGCStats() const {
  engine::Log::error(fmt::format("[GCStats] Total Memory: {}KB", ToKB(HeapGauge::heapBytes())));
  engine::Log::error(fmt::format("[GCStats] Gen0 Collections: {}", HeapGauge::collectionCount(0)));
  engine::Log::error(fmt::format("[GCStats] Gen1 Collections: {}", HeapGauge::collectionCount(1)));
  engine::Log::error(fmt::format("[GCStats] Gen2 Collections: {}", HeapGauge::collectionCount(2)));
}

// Leaves checkTimer running, so the next sample may come sooner than a full interval after the
// reset.
void MemoryLeakMonitor::Reset() {
  snapshots.clear();
  previousMemory = HeapGauge::heapBytes();
  peakMemory = previousMemory;
  engine::Log::info(fmt::format("[MemoryMonitor] Reset. Current memory: {}MB", ToMB(previousMemory)));
}

void MemoryLeakMonitor::GenerateReport() {
  if (snapshots.empty()) {
    engine::Log::info("[MemoryMonitor] No snapshots recorded yet");
    return;
  }
  std::int64_t smallest = snapshots.front().totalMemory;
  std::int64_t largest = smallest;
  std::int64_t sum = 0;
  for (const MemorySnapshot& s : snapshots) {
    smallest = std::min(smallest, s.totalMemory);
    largest = std::max(largest, s.totalMemory);
    sum += s.totalMemory;
  }
  const std::int64_t current = HeapGauge::heapBytes();
  // Signed, so that the divisions below stay signed; an unsigned count would turn a negative
  // difference into a huge number.
  const auto count = static_cast<std::int64_t>(snapshots.size());

  engine::Log::info("=== 内存监控报告 ===");
  engine::Log::info(fmt::format("监控时长: {:.1f}s", snapshots.back().timestamp));
  engine::Log::info(fmt::format("样本数: {}", count));
  engine::Log::info(fmt::format("当前内存: {}MB", ToMB(current)));
  engine::Log::info(fmt::format("最小内存: {}MB", ToMB(smallest)));
  engine::Log::info(fmt::format("最大内存: {}MB", ToMB(largest)));
  engine::Log::info(fmt::format("平均内存: {}MB", ToMB(sum / count)));
  // May lie above the largest sample, because samples older than the history no longer count
  // there.
  engine::Log::info(fmt::format("峰值内存: {}MB", ToMB(peakMemory)));
  engine::Log::info(fmt::format("总增长: {}MB", ToMB(current - snapshots.front().totalMemory)));

  if (count > 10) {
    // More than 10 samples make the divisor at least 1. It counts full tens only: 25 samples that
    // grew by 4096 KB give 4096 / 2 = 2048 KB.
    const std::int64_t per10 = (snapshots.back().totalMemory - snapshots.front().totalMemory) / (count / 10);
    if (per10 > 0)
      engine::Log::warning(fmt::format("⚠️ 内存持续增长 (每 10 个样本增加 {}KB)", ToKB(per10)));
    else if (per10 < 0)
      engine::Log::info(fmt::format("✓ 内存递减 (每 10 个样本减少 {}KB)", ToKB(-per10)));
    else
      engine::Log::info("✓ 内存保持稳定");
  }
}

std::vector<std::pair<std::string, std::string>> MemoryLeakMonitor::GetMemoryInfo() const {
  return {{"Current", fmt::format("{}MB", ToMB(HeapGauge::heapBytes()))},
          {"Peak", fmt::format("{}MB", ToMB(peakMemory))},
          {"GC0", fmt::format("{}", HeapGauge::collectionCount(0))},
          {"GC1", fmt::format("{}", HeapGauge::collectionCount(1))},
          {"GC2", fmt::format("{}", HeapGauge::collectionCount(2))}};
}

// Gives a line such as "Current=12MB, Peak=15MB, GC0=3, GC1=0, GC2=0".
std::string MemoryLeakMonitor::MemoryInfoText() const {
  std::string text;
  for (const auto& [key, value] : GetMemoryInfo()) {
    if (!text.empty()) text += ", ";
    text += key + "=" + value;
  }
  return text;
}
