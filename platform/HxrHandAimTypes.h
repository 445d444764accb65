#pragma once
// The XR SDK's hand aim state: where a tracked hand points and how it pinches.
#include <cstdint>

#include "platform/HxrTrackingTypes.h"

namespace hxr {

enum HandAimStatus : std::uint64_t {
  AimComputed = 0x1,
  AimRayValid = 0x2,
  AimIndexPinching = 0x4,
  AimMiddlePinching = 0x8,
  AimRingPinching = 0x10,
  AimLittlePinching = 0x20,
  AimRayTouched = 0x200,
};

struct HandAimState {
  std::uint64_t aimStatus = 0;
  Posef aimRayPose;
  float touchStrengthRay = 0;
};

}  // namespace hxr
