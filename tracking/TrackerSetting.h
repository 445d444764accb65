#pragma once
// The tracker settings panel. What the rest of the application relies on is its TrackerState, the
// shared body-tracking quality: read by the sampler every tick, written by body-loss handling.
#include <cstdint>

#include "engine/Scene.h"
#include "engine/panels/Toggle.h"
#include "tracking/TrackerState.h"

class TrackerSetting : public engine::Component {
  ENGINE_COMPONENT(TrackerSetting)
 public:
  static TrackerSetting* Ins;

  // What these switches drive is wired in the scene; the panel only switches them on.
  engine::Ref<engine::Toggle> HeadTog;
  engine::Ref<engine::Toggle> ControllerTog;
  engine::Ref<engine::Toggle> HandTrackingTog;
  engine::Ref<engine::Toggle> HighAccuracy;

  std::int32_t TrackerNum = 0;
  std::int32_t currentNum = 0;
  bool isChecking = false;
  ::TrackerState TrackerState = ::TrackerState::accurate;

  static void describe(engine::OperationTable<TrackerSetting>& ops);

  void InitTrackerSet();
  // The first count reported is kept in TrackerNum, every later one in currentNum.
  void SetTrackerNum(int count);
  void CheckTracker() {}
  void CheckTrackerNum() {}
  void ignoreTracker() {}
  void QuitApp();

 protected:
  void onCreated() override;
  void onStart() override;
  void onDestroyed() override;
};
