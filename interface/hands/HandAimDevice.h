#pragma once
// The hands' aim state as an input device, the controls the hand visuals' input actions are bound
// to: `<HandAimDevice>/leftAimFlags` (integer), `leftPinchStrength` (0..1), `leftPinch` (the index
// finger pinching), and the same for the right hand. Before every input update it reads both
// hands' aim states and queues its state.
#include "engine/input/InputDevice.h"
#include "interface/hands/HandAimDeviceState.h"
#include "platform/HxrTrackingTypes.h"

class HandAimDevice : public engine::InputDevice, public engine::InputUpdateCallbackReceiver {
 public:
  using State = HandAimDeviceState;
  static constexpr const char* kLayoutName = "HandAimDevice";
  static constexpr const char* kDisplayName = "Hand Aim Device";

  static void Initialize();
  // The state of two aim-state readings (a hand whose query fails reads as zeroed).
  static State StateOf(const hxr::HandAimState& left, const hxr::HandAimState& right);

  void onBeforeInputUpdate() override;
};
