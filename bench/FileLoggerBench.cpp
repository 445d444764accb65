// The file logger's cost on the thread that logs, and its drain's rate.
//
// 1. Each of 1, 4 and 8 threads logs 20,000 error-level messages (with a stack text, as every
//    message has) while the main thread steps frames at full speed, so that the drain writes the
//    file meanwhile; every call's own time is measured on the logging thread: p50, p99, max.
//    The goal: p99 under 5 us, and no logging thread ever waits on the file.
// 2. The drain (one fixed step's Refresh) on backlogs of 100, 1,000 and 10,000 entries: entries
//    written per second (each entry opens, appends to and closes the file).
//
// Arguments are ignored, so that the benchmark runner's flags do no harm.
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "interface/DebugHelperManager.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPerThread = 20000;

double percentile(std::vector<double>& values, double p) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return values[index];
}

DebugHelperManager& makeLogger(engine::Engine& engine, std::size_t maxQueued) {
  engine::SceneObject& object = engine.scene().create("DebugHelper");
  object.setActive(false);
  auto& logger = object.addComponent<DebugHelperManager>();
  logger.MaxQueued = maxQueued;
  object.setActive(true);
  return logger;
}

// With `withLogger` false the same calls run without the file logger: the engine log's own cost.
void loggingThreads(int threads, bool withLogger) {
  engine::Engine engine;
  DebugHelperManager* logger = withLogger ? &makeLogger(engine, 1000000) : nullptr;
  std::vector<std::vector<double>> times(static_cast<std::size_t>(threads));
  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([t, &times, &finished] {
      auto& mine = times[static_cast<std::size_t>(t)];
      mine.reserve(kPerThread);
      for (int i = 0; i < kPerThread; ++i) {
        const auto start = Clock::now();
        engine::Log::error("[Bench] a milestone logged at error level, as many are");
        mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      }
      ++finished;
    });
  }
  while (finished.load() < threads) engine.step(1.0 / 60);
  for (auto& worker : workers) worker.join();
  while (logger && logger->m_vLogs->size() > 0) engine.step(1.0 / 60);
  std::vector<double> all;
  for (const auto& mine : times) all.insert(all.end(), mine.begin(), mine.end());
  const double p50 = percentile(all, 0.50);
  const double p99 = percentile(all, 0.99);
  const double worst = all.back();
  std::printf("| %s | %d | %d | %.2f us | %.2f us | %.1f us |\n", withLogger ? "file logger" : "log only", threads,
              threads * kPerThread, p50, p99, worst);
  engine.shutdown();
}

void drain(std::size_t backlog) {
  engine::Engine engine;
  DebugHelperManager& logger = makeLogger(engine, backlog + 10);
  for (std::size_t i = 0; i < backlog; ++i) engine::Log::error("[Bench] a queued entry");
  const auto start = Clock::now();
  logger.Refresh(0.0f);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("| %zu | %.0f entries/s | %.2f ms |\n", backlog, static_cast<double>(backlog) / seconds, seconds * 1000);
  engine.shutdown();
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / fmt::format("file-logger-bench-{}", ::getpid());
  fs::create_directories(folder);
  engine::Paths::setDataFolder(folder);
  engine::Log::setConsoleEnabled(false);

  std::printf("| listeners | threads | messages | p50 | p99 | max |\n|---|---|---|---|---|---|\n");
  for (int threads : {1, 4, 8}) {
    loggingThreads(threads, false);
    loggingThreads(threads, true);
  }
  std::printf("\n| backlog | drain rate | one drain |\n|---|---|---|\n");
  for (std::size_t backlog : {100, 1000, 10000}) drain(backlog);
  fs::remove_all(folder);
  return 0;
}
