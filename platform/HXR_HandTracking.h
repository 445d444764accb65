#pragma once
// The XR SDK's hand-tracking calls that tracking uses.
#include "platform/HxrTrackingTypes.h"

class HXR_HandTracking {
 public:
  // What the wearer is pointing with: head, controllers or tracked hands.
  static hxr::ActiveInputDevice GetActiveInputDevice();
  // The joints of one hand; false when the hand cannot be read. The joint array belongs to the SDK
  // and holds until the next call for the same hand.
  static bool GetJointLocations(hxr::HandType hand, hxr::HandJointLocations& locations);
  // The hand's aim ray and pinch; a hand that is not tracked reads as a zeroed state.
  static bool GetAimState(hxr::HandType hand, hxr::HandAimState& state);
};
