/*
 * Sets the XR input module's camera before the base raycast runs; with another kind of input
 * module that step is skipped and the base raycast runs alone.
 */
#include "interface/pointing/TrackedDeviceGraphicRaycasterEventCamera.h"

#include "engine/render/Camera.h"
#include "engine/xr/XRUIInputModule.h"

void TrackedDeviceGraphicRaycasterEventCamera::raycast(engine::PointerEventData& eventData,
                                                       std::vector<engine::RaycastResult>& resultAppendList) {
  if (auto* module = dynamic_cast<engine::XRUIInputModule*>(eventData.currentInputModule))
    module->uiCamera = engine::Ref<engine::Camera>(eventCamera());
  TrackedDeviceGraphicRaycaster::raycast(eventData, resultAppendList);
}
