/*
 * Ties the input device's lifetime to this component, remembering the device by id.
 */
#include "interface/hands/HandAimSupport.h"

#include "engine/input/InputSystem.h"
#include "interface/hands/HandAimDevice.h"

void HandAimSupport::onCreated() {
  // The layout must be registered before a device can be added by its name.
  HandAimDevice::Initialize();
  if (engine::InputDevice* device = engine::InputSystem::addDevice(HandAimDevice::kLayoutName)) deviceId_ = device->deviceId();
}

void HandAimSupport::onDestroyed() {
  if (engine::InputDevice* device = engine::InputSystem::findDevice(deviceId_)) engine::InputSystem::removeDevice(*device);
  deviceId_ = -1;
}
