#include "interface/FPSDisplay.h"

#include <fmt/format.h>

#include "engine/Time.h"

namespace {
using Stopwatch = std::chrono::steady_clock;
Stopwatch::time_point stopwatchStart = Stopwatch::now();

long long elapsedMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Stopwatch::now() - stopwatchStart).count();
}
}  // namespace

void FPSDisplay::describe(engine::OperationTable<FPSDisplay>& ops) {
  ops.add("UpdateTime", &FPSDisplay::FeedTime).add("Reset", &FPSDisplay::ResetTime);
}

void FPSDisplay::RestartStopwatch() { stopwatchStart = Stopwatch::now(); }

void FPSDisplay::onCreated() { RestartStopwatch(); }

void FPSDisplay::UpdateTime() {
  const auto ms = static_cast<float>(elapsedMs());
  RestartStopwatch();
  deltaTime += (ms - deltaTime) * 0.1f;
}

void FPSDisplay::Reset() {
  if (deltaTime > 0.0f) deltaTime = 0.0f;
}

void FPSDisplay::onFrame() {
  if (engine::Time::frameCount() % 10 != 0 || !fpsText) return;
  fpsText->setText(deltaTime > 0.0f ? fmt::format("FPS: {:.1f}", 1000.0f / deltaTime) : std::string("FPS: N/A"));
}
