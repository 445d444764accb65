#include "interface/hands/HandInput.h"

#include "platform/HXR_HandTracking.h"

bool HandInput::read(hxr::HandAimState& state) const {
  return enabled_ && HXR_HandTracking::GetAimState(hand_, state);
}

bool HandInput::pinchPressed() const {
  hxr::HandAimState state;
  return read(state) && (state.aimStatus & hxr::AimIndexPinching) != 0;
}

float HandInput::pinchStrength() const {
  hxr::HandAimState state;
  return read(state) ? state.touchStrengthRay : 0.0f;
}

std::int32_t HandInput::aimFlags() const {
  hxr::HandAimState state;
  return read(state) ? static_cast<std::int32_t>(state.aimStatus & 0x7fffffffu) : 0;
}
