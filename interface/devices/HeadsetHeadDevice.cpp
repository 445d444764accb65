#include "interface/devices/HeadsetHeadDevice.h"

#include "engine/input/BasicInput.h"
#include "engine/input/InputSystem.h"

using namespace engine;

namespace {
const bool registered = (HeadsetHeadDevice::Initialize(), true);
}  // namespace

void HeadsetHeadDevice::Initialize() { InputSystem::registerLayout<HeadsetHeadDevice>(kLayoutName); }

void HeadsetHeadDevice::finishSetup() {
  InputDevice::finishSetup();
  confirm_ = &getControl<ButtonControl>("confirm");
  cancel_ = &getControl<ButtonControl>("cancel");
}

HeadsetHeadDevice::State HeadsetHeadDevice::ReadState() {
  State s;
  s.confirm = BasicInput::getKey(BasicInput::kJoystickButton0);
  s.cancel = BasicInput::getButton("Cancel");
  return s;
}

void HeadsetHeadDevice::onBeforeInputUpdate() { InputSystem::queueStateEvent(*this, ReadState()); }
