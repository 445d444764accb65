#pragma once
// Runs the engine's frames in real time: each frame's delta is the real time since the previous
// one, and frames are paced to the target frame rate. Between frames it waits in
// waitForNextFrame, so work posted promptly from other threads runs at once rather than at the
// next frame. Stops after the frame in which a quit was asked for (Engine::requestQuit or
// SIGINT/SIGTERM), then runs the engine's shutdown.
#include <atomic>

namespace engine {

class Engine;

class RealTimeRunner {
 public:
  explicit RealTimeRunner(Engine& engine) : engine_(engine) {}
  // Every frame counts as exactly `seconds` (0: as long as it really took); frames are still paced
  // in real time. What runs on frame time then depends on the frame count alone, so two runs of the
  // same script give the same frames.
  void setFixedDelta(double seconds) { fixedDelta_ = seconds; }
  // Returns the process exit code (0).
  int run();
  // Installs SIGINT/SIGTERM handlers that ask the running loop to stop.
  static void stopOnSignals();

 private:
  Engine& engine_;
  double fixedDelta_ = 0.0;
};

}  // namespace engine
