#pragma once
// An input device of the application's own: the first joystick button as confirm and the "Cancel"
// virtual button as cancel, read from the engine's basic input before every input update.
#include "engine/input/InputDevice.h"
#include "interface/devices/HeadsetHeadDeviceState.h"

class HeadsetHeadDevice : public engine::InputDevice, public engine::InputUpdateCallbackReceiver {
 public:
  using State = HeadsetHeadDeviceState;
  static constexpr const char* kLayoutName = "HeadsetHeadDevice";
  static constexpr const char* kDisplayName = "Headset Head Device";

  static void Initialize();

  engine::ButtonControl* confirm() const { return confirm_; }
  engine::ButtonControl* cancel() const { return cancel_; }

  static State ReadState();
  void onBeforeInputUpdate() override;

 protected:
  void finishSetup() override;

 private:
  engine::ButtonControl* confirm_ = nullptr;
  engine::ButtonControl* cancel_ = nullptr;
};
