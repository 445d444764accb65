#pragma once
// The raycaster of a world-space panel for tracked pointing devices: it follows the device's ray
// segment by segment and reports the panel's graphics that the first segment reaching the panel
// meets in the world, nearest drawn on top first. 3D and 2D colliders in front of the panel can
// block the ray when their checks are on. Other pointers get nothing from it.
#include <cstdint>
#include <vector>

#include "engine/canvas/BaseRaycaster.h"
#include "engine/physics/Ray.h"

namespace engine {

class Canvas;
class Graphic;

class TrackedDeviceGraphicRaycaster : public BaseRaycaster {
  ENGINE_COMPONENT(TrackedDeviceGraphicRaycaster)
 public:
  bool ignoreReversedGraphics = false;
  bool checkFor2DOcclusion = false;
  bool checkFor3DOcclusion = false;
  std::int32_t blockingMask = LayerMask::kEverything;

  void raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) override;
  // The panel's camera, or the main camera.
  Camera* eventCamera() const override;

 protected:
  Canvas* canvas() const;

 private:
  struct Hit {
    Graphic* graphic;
    float distance;
    Vector3 point;
  };
  mutable Ref<Canvas> canvas_;
  std::vector<Hit> hits_;
};

}  // namespace engine
