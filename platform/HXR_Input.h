#pragma once
// The XR SDK's controller calls that tracking uses.
#include "engine/Math.h"
#include "platform/HxrTrackingTypes.h"

class HXR_Input {
 public:
  // The controller's pose predicted for `predictTime` (the display time in microseconds).
  static engine::Vector3 GetControllerPredictPosition(hxr::ControllerDevice controller, double predictTime);
  static engine::Quaternion GetControllerPredictRotation(hxr::ControllerDevice controller, double predictTime);
  static hxr::ControllerDeviceType GetControllerDeviceType();
  // Whether the controller (0 left, 1 right) is connected.
  static bool IsControllerConnected(hxr::ControllerDevice controller);
};
