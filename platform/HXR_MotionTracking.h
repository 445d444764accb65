#pragma once
// The XR SDK's body-tracking and motion-tracker calls, and its motion-tracker events.
#include <cstdint>
#include <vector>

#include "engine/Event.h"
#include "platform/HxrTrackingTypes.h"

namespace hxr {

// What the request-complete event carries: how many trackers the service found and their ids. The
// count may claim more ids than the array holds.
struct RequestMotionTrackerCompleteEventData {
  std::uint32_t trackerCount = 0;
  std::vector<std::int64_t> trackerIds;
};

// One tracker event as the service queues it until the SDK's next per-frame step raises it.
struct MotionTrackerEvent {
  enum class Kind : std::int32_t { RequestComplete = 0, Connection = 1, PowerKey = 2 };
  Kind kind = Kind::RequestComplete;
  RequestMotionTrackerCompleteEventData request;  // RequestComplete
  std::int64_t trackerId = 0;                     // Connection, PowerKey
  std::int32_t state = 0;                         // Connection: 1 = connected
  bool pressed = false;                           // PowerKey
};

}  // namespace hxr

class HXR_MotionTracking {
 public:
  static int GetBodyTrackingSupported(bool& supported);
  // 0 when body tracking started.
  static int StartBodyTracking(hxr::BodyJointSet jointSet, const hxr::BodyTrackingBoneLength& boneLength);
  static int StopBodyTracking();
  static int GetBodyTrackingState(bool& isTracking, hxr::BodyTrackingStatus& status);
  // 0 on success; the role array belongs to the SDK and holds until the next call.
  static int GetBodyTrackingData(const hxr::BodyTrackingGetDataInfo& getInfo, hxr::BodyTrackingData& data);
  // Asks the wearer for this many motion trackers; the service answers later with the
  // request-complete event.
  static int CheckMotionTrackerNumber(hxr::MotionTrackerNum number);
  static int StartMotionTrackerCalibApp();
  // 0 on success; the location's pose is in the vendor's axes.
  static int GetMotionTrackerLocation(std::int64_t trackerId, hxr::MotionTrackerLocation& location, bool& isValidPose);
  static int GetEyeTrackingState(bool& isTracking, hxr::EyeTrackingState& state);

  // The tracker events. The SDK raises them on the main thread during its per-frame step, before
  // any component's per-frame call, so a handler never runs in the middle of a tick.
  static inline engine::Event<const hxr::RequestMotionTrackerCompleteEventData&> RequestMotionTrackerCompleteAction;
  // Tracker id, connect state (1 = connected).
  static inline engine::Event<std::int64_t, std::int32_t> MotionTrackerConnectionAction;
  // Tracker id, whether the power key went down.
  static inline engine::Event<std::int64_t, bool> MotionTrackerPowerKeyAction;

  // The SDK's per-frame step for motion tracking: raises, oldest first, the events the service has
  // queued since the last step. Events queued by a handler wait for the next step.
  static void RaisePendingEvents();
};
