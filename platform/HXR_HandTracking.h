#pragma once
// The XR SDK's hand-tracking calls that tracking uses.
#include "platform/HxrHandAimTypes.h"
#include "platform/HxrTrackingTypes.h"

class HXR_HandTracking {
 public:
  // What the wearer is pointing with: head, controllers or tracked hands.
  static hxr::ActiveInputDevice GetActiveInputDevice();
  // The joints of one hand; false when the hand cannot be read. The joint array belongs to the SDK
  // and holds until the next call for the same hand.
  static bool GetJointLocations(hxr::HandType hand, hxr::HandJointLocations& locations);
  // Where the hand aims and how it pinches; false when the hand cannot be read (the record is
  // then left as it was).
  static bool GetAimState(hxr::HandType hand, hxr::HandAimState& state);
};
