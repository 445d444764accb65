/*
 * Passes each call straight to the TimeState of the current engine and keeps no copy, so a
 * setter's value is visible to the next reader at once.
 */
#include "engine/Time.h"

#include "engine/Engine.h"

namespace engine {
namespace {
TimeState& state() { return Engine::current().time(); }
}  // namespace

// With the default step, a fixed-step hook sees 0.02 even if the frame's delta is 0.005.
double Time::delta() { return state().inFixedStep ? state().fixedStep : state().delta; }
double Time::unscaledDelta() { return state().unscaledDelta; }
double Time::frameDelta() { return delta(); }
double Time::gameTime() { return state().gameTime; }
double Time::unscaledTime() { return state().unscaledTime; }
double Time::timeScale() { return state().timeScale; }
// A negative scale becomes 0, so game time can stop but not run backwards.
void Time::setTimeScale(double scale) { state().timeScale = scale < 0 ? 0 : scale; }
double Time::largestDelta() { return state().largestDelta; }
void Time::setLargestDelta(double seconds) { state().largestDelta = seconds; }
double Time::fixedStep() { return state().fixedStep; }
void Time::setFixedStep(double seconds) {
  // Zero or negative steps are ignored and the old step stays.
  if (seconds > 0) state().fixedStep = seconds;
}
std::int64_t Time::frameCount() { return state().frameCount; }
int Time::targetFrameRate() { return state().targetFrameRate; }
void Time::setTargetFrameRate(int framesPerSecond) { state().targetFrameRate = framesPerSecond; }

double Time::realtimeSinceStartup() {
  return Engine::current().realtimeSinceStartup();
}

}  // namespace engine
