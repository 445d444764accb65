#include "interface/devices/HandSupport.h"

#include "engine/input/InputSystem.h"
#include "interface/devices/HeadsetHandDevice.h"

using namespace engine;

InputDeviceDescription HandSupport::description() {
  InputDeviceDescription d;
  d.interfaceName = "HeadsetHandSDKAPI";
  d.product = "HeadsetHandController";
  return d;
}

void HandSupport::onStart() {
  InputSystem::registerLayout<HeadsetHandDevice>(HeadsetHandDevice::kLayoutName,
                                                 InputDeviceMatcher::withInterface("HeadsetHandSDKAPI"));
  InputSystem::addDevice(description());
}

void HandSupport::onDestroyed() {
  const InputDeviceDescription wanted = description();
  for (const auto& device : InputSystem::devices())
    if (device->description() == wanted) {
      InputSystem::removeDevice(*device);
      return;
    }
}
