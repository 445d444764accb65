#pragma once
// A frame rate from a smoothed stopwatch time, shown every tenth frame: "FPS: 59.9", or
// "FPS: N/A" until frame times are fed to it (UpdateTime).
#include <chrono>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "engine/panels/Text.h"

class FPSDisplay : public engine::Component {
  ENGINE_COMPONENT(FPSDisplay)
 public:
  engine::Ref<engine::Text> fpsText;
  // Smoothed frame time in milliseconds.
  static inline float deltaTime = 0.0f;

  static void describe(engine::OperationTable<FPSDisplay>& ops);

  // Feeds the time since the last call (or since the display was made) into the smoothed value.
  static void UpdateTime();
  static void Reset();

 protected:
  void onCreated() override;
  void onFrame() override;

 private:
  static void RestartStopwatch();
  void FeedTime() { UpdateTime(); }
  void ResetTime() { Reset(); }
};
