#pragma once
// The XR SDK's eye-tracking call that the avatar's eyes use.
#include "engine/Math.h"

class HXR_EyeTracking {
 public:
  // The combined gaze direction of both eyes; false when the service has none.
  static bool GetCombineEyeGazeVector(engine::Vector3& direction);
};
