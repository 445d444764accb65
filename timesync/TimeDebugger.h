#pragma once
// An overlay of the FrameTimeSync on the same object: its status, the server and local times, and
// a warning when the server time has not moved between two checks five frames apart.
#include <string>

#include "engine/Scene.h"
#include "engine/panels/Text.h"
#include "timesync/DateTicks.h"

class FrameTimeSync;

class TimeDebugger : public engine::Component {
  ENGINE_COMPONENT(TimeDebugger)
 public:
  bool showDebugUI = true;
  engine::Text* statusText = nullptr;
  engine::Text* serverTimeText = nullptr;
  engine::Text* localTimeText = nullptr;
  engine::Text* warningText = nullptr;

  // The synced FrameTimeSync's time, else local now.
  static DateTicks::Ticks GetSynchronizedTime();
  static bool IsTimeSynchronized();

 protected:
  void onCreated() override;
  void onFrame() override;

 private:
  FrameTimeSync* timeSync = nullptr;
  std::string timeinfo;
  std::string timeinfonow;
};
