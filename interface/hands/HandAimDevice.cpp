/*
 * Registers the device layout and, before an input update, packs both hands' aim readings into one
 * queued state.
 */
#include "interface/hands/HandAimDevice.h"

#include "engine/input/InputSystem.h"
#include "platform/HXR_HandTracking.h"

void HandAimDevice::Initialize() { engine::InputSystem::registerLayout<HandAimDevice>(kLayoutName); }

HandAimDevice::State HandAimDevice::StateOf(const hxr::HandAimState& left, const hxr::HandAimState& right) {
  State s;
  // The flags of interest sit in the low bits; the integer control carries the low 31 of them.
  s.leftAimFlags = static_cast<std::int32_t>(left.aimStatus & 0x7fffffffu);
  s.rightAimFlags = static_cast<std::int32_t>(right.aimStatus & 0x7fffffffu);
  s.leftPinchStrength = left.touchStrengthRay;
  s.rightPinchStrength = right.touchStrengthRay;
  // Tested on the full status word, not on the masked flags.
  s.leftPinch = (left.aimStatus & hxr::AimIndexPinching) != 0;
  s.rightPinch = (right.aimStatus & hxr::AimIndexPinching) != 0;
  return s;
}

void HandAimDevice::onBeforeInputUpdate() {
  hxr::HandAimState left{}, right{};
  // A failed query resets that hand to zero, so its pinch reads as released; the other hand's
  // reading is kept and the event is still queued.
  if (!HXR_HandTracking::GetAimState(hxr::HandType::HandLeft, left)) left = {};
  if (!HXR_HandTracking::GetAimState(hxr::HandType::HandRight, right)) right = {};
  engine::InputSystem::queueStateEvent(*this, StateOf(left, right));
}
