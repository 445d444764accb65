/*
 * Asks the current headset backend for controller state and stores or converts nothing on the way,
 * so predictTime arrives in the caller's unit. Position and rotation are separate calls; give both
 * the same predictTime to get one matching pose.
 */
#include "platform/HXR_Input.h"

#include "platform/HeadsetBackend.h"

engine::Vector3 HXR_Input::GetControllerPredictPosition(hxr::ControllerDevice controller, double predictTime) {
  return HeadsetBackend::current().controllerPredictPosition(controller, predictTime);
}

engine::Quaternion HXR_Input::GetControllerPredictRotation(hxr::ControllerDevice controller, double predictTime) {
  return HeadsetBackend::current().controllerPredictRotation(controller, predictTime);
}

bool HXR_Input::IsControllerConnected(hxr::ControllerDevice controller) {
  return HeadsetBackend::current().isControllerConnected(controller);
}

hxr::ControllerDeviceType HXR_Input::GetControllerDeviceType() {
  return HeadsetBackend::current().controllerDeviceType();
}
