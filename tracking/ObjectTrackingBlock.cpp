/*
 * Shows motion trackers as the child markers of one scene object. Start-up subscribes to the
 * tracker events and switches the markers on if the check for three trackers returns 0. The
 * completion event stores the ids and sets updateOT, after which each frame polls the poses and
 * moves the markers.
 */
#include "tracking/ObjectTrackingBlock.h"

#include <algorithm>

#include "engine/Transform.h"
#include "platform/HXR_MotionTracking.h"

void ObjectTrackingBlock::onStart() {
  trackerIds.clear();
  // The lambda captures this, so the handle is kept for onDestroyed; a listener left registered
  // would call into a dead object.
  requestListener_ = HXR_MotionTracking::RequestMotionTrackerCompleteAction.addListener(
      [this](const hxr::RequestMotionTrackerCompleteEventData& e) { OnRequestComplete(e); });
  connectionListener_ = HXR_MotionTracking::MotionTrackerConnectionAction.addListener([](std::int64_t, std::int32_t) {});
  powerKeyListener_ = HXR_MotionTracking::MotionTrackerPowerKeyAction.addListener([](std::int64_t, bool) {});
  if (HXR_MotionTracking::CheckMotionTrackerNumber(hxr::MotionTrackerNum::THREE) == 0)
    if (engine::SceneObject* markers = objectTrackers.get()) markers->setActive(true);
}

void ObjectTrackingBlock::OnRequestComplete(const hxr::RequestMotionTrackerCompleteEventData& event) {
  trackerIds.clear();
  // The count may claim more ids than the event carries.
  const std::size_t n = std::min<std::size_t>(event.trackerCount, event.trackerIds.size());
  trackerIds.assign(event.trackerIds.begin(), event.trackerIds.begin() + static_cast<std::ptrdiff_t>(n));
  updateOT = true;
}

void ObjectTrackingBlock::onFrame() {
  if (!updateOT) return;
  engine::SceneObject* markers = objectTrackers.get();
  if (!markers) return;
  // Trackers beyond the markers are not shown.
  const std::size_t n = std::min<std::size_t>(trackerIds.size(), static_cast<std::size_t>(markers->transform().childCount()));
  for (std::size_t k = 0; k < n; ++k) {
    hxr::MotionTrackerLocation location;
    bool isValidPose = false;
    // Child k shows trackerIds[k]; a failed query skips that marker alone, which keeps its last
    // pose.
    if (HXR_MotionTracking::GetMotionTrackerLocation(trackerIds[k], location, isValidPose) != 0) continue;
    engine::Transform& marker = *markers->transform().child(static_cast<int>(k));
    const hxr::Posef& p = location.pose;
    // Negating z switches handedness: (1, 2, 3) becomes (1, 2, -3).
    marker.setLocalPosition({p.position.x, p.position.y, -p.position.z});
    // The same mirror turns a quaternion into (-x, -y, z, w); this is its negation, hence the same
    // rotation.
    marker.setLocalRotation({p.orientation.x, p.orientation.y, -p.orientation.z, -p.orientation.w});
    marker.setLocalScale({0.1f, 0.1f, 0.1f});
  }
}

void ObjectTrackingBlock::onDestroyed() {
  HXR_MotionTracking::RequestMotionTrackerCompleteAction.removeListener(requestListener_);
  HXR_MotionTracking::MotionTrackerConnectionAction.removeListener(connectionListener_);
  HXR_MotionTracking::MotionTrackerPowerKeyAction.removeListener(powerKeyListener_);
}
