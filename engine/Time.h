#pragma once
// Frame time of the running engine. The frame loop writes it once at the start of each frame;
// components read it through the static accessors.
//   unscaled delta = the real length of the last frame
//   delta          = min(unscaled delta, largest delta) x time scale
//   game time      = sum of the deltas (double; components that keep float narrow it themselves)
#include <cstdint>

namespace engine {

struct TimeState {
  double unscaledDelta = 0.0;
  double delta = 0.0;
  double gameTime = 0.0;
  double unscaledTime = 0.0;
  double timeScale = 1.0;
  double largestDelta = 1.0 / 3.0;
  double fixedStep = 0.02;
  std::int64_t frameCount = 0;
  int targetFrameRate = -1;  // frames per second; -1 = as fast as the runner goes
  bool inFixedStep = false;
};

class Time {
 public:
  static double delta();
  static double unscaledDelta();
  // Inside a fixed-step hook this is the fixed step, as the hooks expect.
  static double frameDelta();
  static double gameTime();
  static double unscaledTime();
  static double timeScale();
  static void setTimeScale(double scale);
  static double largestDelta();
  static void setLargestDelta(double seconds);
  static double fixedStep();
  static void setFixedStep(double seconds);
  static std::int64_t frameCount();
  static int targetFrameRate();
  static void setTargetFrameRate(int framesPerSecond);
  // Real seconds since the engine was created, read from the clock at the moment of the call.
  static double realtimeSinceStartup();
};

}  // namespace engine
