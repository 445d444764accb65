#include "interface/devices/HeadsetHandDevice.h"

#include "engine/input/InputSystem.h"
#include "platform/HXR_HandTracking.h"
#include "platform/XrInputDevice.h"

using namespace engine;

namespace {

// The class's start-up hook: its layout is known before any scene is built.
const bool registered = (HeadsetHandDevice::Initialize(), true);

Vector2 joystickAt(XrNode node) {
  Vector2 value{0, 0};
  if (!XrInputDevice::AtNode(node).TryGetFeatureValue(XrFeature::Primary2DAxis, value)) return {0, 0};
  return value;
}

}  // namespace

void HeadsetHandDevice::Initialize() { InputSystem::registerLayout<HeadsetHandDevice>(kLayoutName); }

void HeadsetHandDevice::finishSetup() {
  InputDevice::finishSetup();
  leftConfirm_ = &getControl<ButtonControl>("leftConfirm");
  rightConfirm_ = &getControl<ButtonControl>("rightConfirm");
  leftPinch_ = &getControl<ButtonControl>("leftPinch");
  rightPinch_ = &getControl<ButtonControl>("rightPinch");
  leftPinchStrength_ = &getControl<AxisControl>("leftPinchStrength");
  rightPinchStrength_ = &getControl<AxisControl>("rightPinchStrength");
  leftJoystick_ = &getControl<Vector2Control>("leftJoystick");
  rightJoystick_ = &getControl<Vector2Control>("rightJoystick");
}

HeadsetHandDevice::State HeadsetHandDevice::ReadState(AimQuery query) {
  // The record is cleared before each hand's query: a failed query leaves it as it was, and must
  // not hand one hand's pinch to the other.
  hxr::HandAimState aim{};
  query(hxr::HandType::HandLeft, aim);
  const float leftStrength = aim.touchStrengthRay;
  const std::uint64_t leftStatus = aim.aimStatus;
  aim = hxr::HandAimState{};
  query(hxr::HandType::HandRight, aim);
  const float rightStrength = aim.touchStrengthRay;
  const std::uint64_t rightStatus = aim.aimStatus;

  State s;
  s.leftConfirm = static_cast<double>(leftStrength) > 0.9;
  s.rightConfirm = static_cast<double>(rightStrength) > 0.9;
  s.leftPinch = (leftStatus & hxr::AimRayTouched) != 0;
  s.rightPinch = (rightStatus & hxr::AimRayTouched) != 0;
  s.rightPinchStrength = rightStrength;
  s.leftPinchStrength = leftStrength;
  s.leftJoystick = joystickAt(XrNode::LeftHand);
  s.rightJoystick = joystickAt(XrNode::RightHand);
  return s;
}

void HeadsetHandDevice::onBeforeInputUpdate() {
  InputSystem::queueStateEvent(*this, ReadState(&HXR_HandTracking::GetAimState));
}
