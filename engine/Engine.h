#pragma once
// The engine: the scene, frame time, routines and delayed calls, and the frame loop.
//
// One frame (step), in this order:
//   1. time: frame count, unscaled and scaled delta, game time
//   2. work posted from other threads (postPromptlyToMainThread, then postToMainThread), then
//      HTTP requests move forward and the callbacks of those that finished run
//   3. platform events (the frame event sources, in the order they were added), then the input
//      update (engine/input/InputSystem.h: devices' new states, then the actions)
//   4. first-frame calls (onStart) of components enabled since the last frame
//   5. fixed steps (onFixedStep), as many as the accumulated game time holds
//   6. per-frame calls (onFrame)
//   7. routines and delayed calls that are due
//   8. after-frame calls (onAfterFrame)
//   9. the immediate-mode GUI pass (onGui)
//  10. deferred destroys
// Components created during a frame join the passes from the next frame on. Every hook, routine
// step and delayed call runs inside a guard: an exception is logged with its context and the frame
// goes on.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace engine {

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this process (exactly one lives at a time).
  static Engine& current();
  static bool exists();

  Scene& scene() { return scene_; }
  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }

  // Runs one frame whose real length was `unscaledDelta` seconds.
  void step(double unscaledDelta);
  // Test driver: `count` frames of `unscaledDelta` each.
  void stepFrames(int count, double unscaledDelta);

  // Real seconds since this engine was made, from the steady clock.
  double realtimeSinceStartup() const;

  // A source of platform events, run at step 3 of every frame.
  void addFrameEventSource(std::function<void()> source);

  void setPaused(bool paused);
  // Asks the runner to stop after this frame.
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // The quit hooks of every component, then every object is destroyed. Runs once.
  void shutdown();

  // Routines and delayed calls (see Routine.h and Component::invoke).
  RoutineHandle startRoutine(Component& owner, Routine routine);
  void stopRoutine(RoutineHandle handle);
  void stopRoutinesOf(const Component& owner);
  bool routineRunning(RoutineHandle handle) const;
  void invoke(Component& owner, std::string_view operation, double delay);
  void invokeRepeating(Component& owner, std::string_view operation, double delay, double repeatRate);
  void cancelInvoke(const Component& owner, std::string_view operation);
  void cancelInvokesOf(const Component& owner);
  bool isInvoking(const Component& owner, std::string_view operation) const;

  // Engine side: a component's hook, in the guard.
  static void guarded(Component& component, const char* hook, void (Component::*fn)());

 private:
  struct RunningRoutine {
    RoutineHandle id;
    Ref<Component> owner;
    Routine::Handle handle;
  };
  struct DelayedCall {
    Ref<Component> owner;
    std::string operation;
    double due;
    std::int64_t scheduledFrame;
    double repeat;  // seconds between calls; 0: once
  };

  void advanceTime(double unscaledDelta);
  void runStarts();
  void runFixedSteps();
  void runPass(const char* hook, void (Component::*fn)());
  void runRoutines();
  void runDelayedCalls();
  // Resumes one routine in its guard; false when it has finished.
  bool resume(RunningRoutine& routine);

  Scene scene_;
  TimeState time_;
  double fixedAccumulator_ = 0.0;
  std::vector<std::function<void()>> eventSources_;
  std::vector<std::function<void()>> eventSourcesNow_;
  std::vector<RunningRoutine> routines_;
  std::vector<DelayedCall> delayedCalls_;
  std::vector<DelayedCall> dueCalls_;
  std::uint64_t nextRoutineId_ = 1;
  bool quitRequested_ = false;
  bool shutDown_ = false;
  std::int64_t startedAtNs_;
};

}  // namespace engine
