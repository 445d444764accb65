/*
 * Forwards body-tracking, motion-tracker and eye-tracking calls to the current headset backend,
 * returning its int result unchanged and passing the out parameters through by reference. Events
 * take another path: RaisePendingEvents collects them from the backend and invokes the static
 * event that matches each one.
 */
#include "platform/HXR_MotionTracking.h"

#include "platform/HeadsetBackend.h"

int HXR_MotionTracking::GetBodyTrackingSupported(bool& supported) {
  return HeadsetBackend::current().bodyTrackingSupported(supported);
}

int HXR_MotionTracking::StartBodyTracking(hxr::BodyJointSet jointSet, const hxr::BodyTrackingBoneLength& boneLength) {
  return HeadsetBackend::current().startBodyTracking(jointSet, boneLength);
}

int HXR_MotionTracking::StopBodyTracking() { return HeadsetBackend::current().stopBodyTracking(); }

int HXR_MotionTracking::GetBodyTrackingState(bool& isTracking, hxr::BodyTrackingStatus& status) {
  return HeadsetBackend::current().bodyTrackingState(isTracking, status);
}

int HXR_MotionTracking::GetBodyTrackingData(const hxr::BodyTrackingGetDataInfo& getInfo, hxr::BodyTrackingData& data) {
  return HeadsetBackend::current().bodyTrackingData(getInfo, data);
}

int HXR_MotionTracking::CheckMotionTrackerNumber(hxr::MotionTrackerNum number) {
  return HeadsetBackend::current().checkMotionTrackerNumber(number);
}

int HXR_MotionTracking::StartMotionTrackerCalibApp() { return HeadsetBackend::current().startMotionTrackerCalibApp(); }

int HXR_MotionTracking::GetMotionTrackerLocation(std::int64_t trackerId, hxr::MotionTrackerLocation& location,
                                                 bool& isValidPose) {
  return HeadsetBackend::current().motionTrackerLocation(trackerId, location, isValidPose);
}

int HXR_MotionTracking::GetEyeTrackingState(bool& isTracking, hxr::EyeTrackingState& state) {
  return HeadsetBackend::current().eyeTrackingState(isTracking, state);
}

void HXR_MotionTracking::RaisePendingEvents() {
  // The batch sits in a local vector before the first handler runs, so a handler that calls back
  // into the backend cannot alter the list being walked.
  const std::vector<hxr::MotionTrackerEvent> events = HeadsetBackend::current().takeMotionTrackerEvents();
  for (const hxr::MotionTrackerEvent& e : events) {
    // Each kind reads only its own fields: request alone, trackerId with state, or trackerId with
    // pressed. There is no default, so a kind added without a case here would be dropped silently.
    switch (e.kind) {
      case hxr::MotionTrackerEvent::Kind::RequestComplete: RequestMotionTrackerCompleteAction.invoke(e.request); break;
      case hxr::MotionTrackerEvent::Kind::Connection: MotionTrackerConnectionAction.invoke(e.trackerId, e.state); break;
      case hxr::MotionTrackerEvent::Kind::PowerKey: MotionTrackerPowerKeyAction.invoke(e.trackerId, e.pressed); break;
    }
  }
}
