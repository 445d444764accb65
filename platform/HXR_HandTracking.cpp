/*
 * Hands the caller's own structs to the current headset backend by reference and returns its
 * result unchanged, with no copy or check in between.
 */
#include "platform/HXR_HandTracking.h"

#include "platform/HeadsetBackend.h"

hxr::ActiveInputDevice HXR_HandTracking::GetActiveInputDevice() {
  return HeadsetBackend::current().activeInputDevice();
}

bool HXR_HandTracking::GetJointLocations(hxr::HandType hand, hxr::HandJointLocations& locations) {
  return HeadsetBackend::current().jointLocations(hand, locations);
}

bool HXR_HandTracking::GetAimState(hxr::HandType hand, hxr::HandAimState& state) {
  return HeadsetBackend::current().aimState(hand, state);
}
