#pragma once
// The tracked-device panel raycaster that first hands its own event camera to the XR UI input
// module, so that the module's screen positions refer to this panel's camera.
#include "engine/xr/TrackedDeviceGraphicRaycaster.h"

class TrackedDeviceGraphicRaycasterEventCamera : public engine::TrackedDeviceGraphicRaycaster {
  ENGINE_COMPONENT(TrackedDeviceGraphicRaycasterEventCamera)
 public:
  void raycast(engine::PointerEventData& eventData, std::vector<engine::RaycastResult>& resultAppendList) override;
};
