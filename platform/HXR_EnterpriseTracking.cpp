/*
 * Forwards each tracking call to the headset backend current at that moment and returns its answer
 * unchanged. Nothing is cached here, so two calls in a row may give different values.
 */
#include "platform/HXR_EnterpriseTracking.h"

#include "platform/HeadsetBackend.h"

namespace HXR_Enterprise {

double GetPredictedDisplayTime() { return HeadsetBackend::current().predictedDisplayTime(); }

std::vector<hxr::TrackerDevice> GetTrackerDevices() { return HeadsetBackend::current().trackerDevices(); }

hxr::TrackerPose GetTrackerPose(const std::string& serial, std::int64_t predictTime) {
  return HeadsetBackend::current().trackerPose(serial, predictTime);
}

RGBCameraParamsNew GetCameraParametersNewEx(int width, int height) {
  return HeadsetBackend::current().cameraParametersNew(width, height);
}

}  // namespace HXR_Enterprise
