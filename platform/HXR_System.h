#pragma once
// The XR SDK's system calls that tracking uses: the predicted head sensor state.
#include "platform/HxrTrackingTypes.h"

class HXR_System {
 public:
  // The head pose predicted for the frame being prepared; returns the SDK's result code.
  static int GetPredictedMainSensorStateNew(hxr::SensorState& state, int& frameIndex);
};
