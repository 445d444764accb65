#pragma once
// An input device of the application's own: the headset's hand aim state as confirm and pinch
// buttons, pinch-strength axes and a joystick per hand, so that input bindings can treat a pinch
// like a controller button. Before every input update it reads both hands and queues its state.
#include "engine/input/InputDevice.h"
#include "platform/HxrTrackingTypes.h"
#include "interface/devices/HeadsetHandDeviceState.h"

class HeadsetHandDevice : public engine::InputDevice, public engine::InputUpdateCallbackReceiver {
 public:
  using State = HeadsetHandDeviceState;
  static constexpr const char* kLayoutName = "HeadsetHandDevice";
  static constexpr const char* kDisplayName = "Headset Hand Device";

  // Registers the layout under the class name, without a matcher (done once at start-up).
  static void Initialize();

  engine::ButtonControl* leftConfirm() const { return leftConfirm_; }
  engine::ButtonControl* rightConfirm() const { return rightConfirm_; }
  engine::ButtonControl* leftPinch() const { return leftPinch_; }
  engine::ButtonControl* rightPinch() const { return rightPinch_; }
  engine::AxisControl* leftPinchStrength() const { return leftPinchStrength_; }
  engine::AxisControl* rightPinchStrength() const { return rightPinchStrength_; }
  engine::Vector2Control* leftJoystick() const { return leftJoystick_; }
  engine::Vector2Control* rightJoystick() const { return rightJoystick_; }

  // The vendor's aim-state query (HXR_HandTracking::GetAimState unless a test puts another).
  using AimQuery = bool (*)(hxr::HandType hand, hxr::HandAimState& state);
  // The state the next update would queue, from the hands' aim states and the XR joysticks.
  static State ReadState(AimQuery query);

  void onBeforeInputUpdate() override;

 protected:
  void finishSetup() override;

 private:
  engine::ButtonControl* leftConfirm_ = nullptr;
  engine::ButtonControl* rightConfirm_ = nullptr;
  engine::ButtonControl* leftPinch_ = nullptr;
  engine::ButtonControl* rightPinch_ = nullptr;
  engine::AxisControl* leftPinchStrength_ = nullptr;
  engine::AxisControl* rightPinchStrength_ = nullptr;
  engine::Vector2Control* leftJoystick_ = nullptr;
  engine::Vector2Control* rightJoystick_ = nullptr;
};
