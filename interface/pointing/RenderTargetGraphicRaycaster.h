#pragma once
// The panel raycaster of a panel that a camera draws into a render texture shown on a screen
// object. For a tracked-device ray it first casts a physics ray at the screen object: where it
// hits, the hit's texture coordinate becomes a pixel of the panel camera's image and the panel's
// graphics under that pixel are the results. Where the screen is missed, it tests the panel's
// graphics directly in the world, like a world-space panel. Other pointers (mouse, touch) get the
// standard panel raycast.
#include <cstdint>
#include <vector>

#include "engine/canvas/GraphicRaycaster.h"
#include "engine/physics/Ray.h"

namespace engine {
class Canvas;
}

namespace uikit::ui {

class RenderTargetGraphicRaycaster : public engine::GraphicRaycaster {
  ENGINE_COMPONENT(RenderTargetGraphicRaycaster)
 public:
  static constexpr float UI_CONTROL_OFFSET = 0.00001f;

  engine::Ref<engine::SceneObject> TargetScreen;
  std::int32_t OverlayLayerMask = 0;

  void raycast(engine::PointerEventData& eventData, std::vector<engine::RaycastResult>& resultAppendList) override;

 protected:
  // Overridable steps, in slot order.
  virtual void SetNearestRaycast(engine::PointerEventData& eventData, std::vector<engine::RaycastResult>& resultAppendList,
                                 std::vector<engine::RaycastResult>& results);
  virtual float GetHitDistance(const engine::Ray& ray);
  virtual void RaycastOverLay(engine::Canvas& canvas, engine::Camera* eventCamera, float distance,
                              const engine::Vector3& worldPosition, const engine::Vector2& screenPosition,
                              std::vector<engine::RaycastResult>& results);
  virtual void Raycast(engine::Canvas& canvas, engine::Camera* eventCamera, const engine::Ray& ray,
                       std::vector<engine::RaycastResult>& results);
  engine::Canvas* currentCanvas();

  // The screen position this raycaster last gave a pointer. A pointer's delta is taken from its own
  // last position (its event data), never from here, so pointers do not read each other's moves.
  engine::Vector2 lastKnownPosition{0, 0};

 private:
  engine::Ref<engine::Canvas> currentCanvas_;
};

}  // namespace uikit::ui
