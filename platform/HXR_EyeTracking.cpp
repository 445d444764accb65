/*
 * Asks the headset backend current at each call for the gaze.
 */
#include "platform/HXR_EyeTracking.h"

#include "platform/HeadsetBackend.h"

bool HXR_EyeTracking::GetCombineEyeGazeVector(engine::Vector3& direction) {
  return HeadsetBackend::current().combinedEyeGaze(direction);
}
