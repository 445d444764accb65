#pragma once
// Shows the vendor's motion trackers directly on markers: marker k (child k of objectTrackers)
// follows the k-th tracker of the vendor's last tracker list, every frame, at a tenth of its size.
#include <cstdint>
#include <vector>

#include "engine/Scene.h"

namespace hxr {
struct RequestMotionTrackerCompleteEventData;
}

class ObjectTrackingBlock : public engine::Component {
  ENGINE_COMPONENT(ObjectTrackingBlock)
 public:
  engine::Ref<engine::SceneObject> objectTrackers;
  bool updateOT = true;
  std::vector<std::int64_t> trackerIds;

  void OnRequestComplete(const hxr::RequestMotionTrackerCompleteEventData& event);

 protected:
  void onStart() override;
  void onFrame() override;
  void onDestroyed() override;

 private:
  int requestListener_ = 0;
  int connectionListener_ = 0;
  int powerKeyListener_ = 0;
};
