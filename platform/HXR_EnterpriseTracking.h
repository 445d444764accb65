#pragma once
// The tracking side of the vendor's enterprise service: the predicted display time, the enterprise
// motion-tracker list and tracker poses, and the camera calibration that every tracking record
// carries as its extrinsics.
//
// The enterprise service is one static entry point of the vendor SDK that serves tracking and the
// colour camera alike. Its calls live in the namespace HXR_Enterprise so that the tracking calls
// (here) and the camera calls (declared beside the camera service) can sit in separate headers and
// still read HXR_Enterprise::Call(...) at every call site. Each call forwards to the installed
// HeadsetBackend.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/HxrTrackingTypes.h"
#include "platform/RGBCameraParamsNew.h"

namespace HXR_Enterprise {

// The time at which the frame being prepared will be shown, in milliseconds of the service's clock.
double GetPredictedDisplayTime();

// The enterprise motion trackers in the service's order.
std::vector<hxr::TrackerDevice> GetTrackerDevices();

// The pose of the tracker with this serial at `predictTime` (milliseconds of the display clock).
hxr::TrackerPose GetTrackerPose(const std::string& serial, std::int64_t predictTime);

// The camera calibration for a capture size.
RGBCameraParamsNew GetCameraParametersNewEx(int width, int height);

}  // namespace HXR_Enterprise
