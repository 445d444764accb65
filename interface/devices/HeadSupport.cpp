#include "interface/devices/HeadSupport.h"

#include "engine/input/InputSystem.h"
#include "interface/devices/HeadsetHeadDevice.h"

using namespace engine;

InputDeviceDescription HeadSupport::description() {
  InputDeviceDescription d;
  d.interfaceName = "HeadsetHeadSDKAPI";
  d.product = "HeadsetHeadController";
  return d;
}

void HeadSupport::onStart() {
  InputSystem::registerLayout<HeadsetHeadDevice>(HeadsetHeadDevice::kLayoutName,
                                                 InputDeviceMatcher::withInterface("HeadsetHeadSDKAPI"));
  InputSystem::addDevice(description());
}

void HeadSupport::onDestroyed() {
  const InputDeviceDescription wanted = description();
  for (const auto& device : InputSystem::devices())
    if (device->description() == wanted) {
      InputSystem::removeDevice(*device);
      return;
    }
}
