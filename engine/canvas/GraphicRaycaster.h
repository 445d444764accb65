#pragma once
// The standard raycaster of a panel: for a screen pointer (mouse, touch) it reports the panel's
// graphics under the pointer's screen position as seen by the panel's event camera, nearest drawn
// on top first. Objects in front of the panel can block it, by the blocking-objects setting.
#include <cstdint>
#include <vector>

#include "engine/canvas/BaseRaycaster.h"
#include "engine/physics/Ray.h"

namespace engine {

class Canvas;
class Graphic;

enum class BlockingObjects { None = 0, TwoD = 1, ThreeD = 2, All = 3 };

class GraphicRaycaster : public BaseRaycaster {
  ENGINE_COMPONENT(GraphicRaycaster)
 public:
  BlockingObjects blockingObjects = BlockingObjects::None;
  std::int32_t blockingMask = LayerMask::kEverything;
  bool ignoreReversedGraphics = true;

  void raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) override;
  // The panel's camera; null for an overlay panel (and for one without a camera).
  Camera* eventCamera() const override;
  int sortOrderPriority() const override;
  int renderOrderPriority() const override;

 protected:
  // The canvas on this object, cached after the first success.
  Canvas* canvas() const;
  // Scratch list for the graphics under the pointer: reused, so raycasts allocate nothing.
  std::vector<Graphic*> sortedGraphics_;

 private:
  mutable Ref<Canvas> canvas_;
};

}  // namespace engine
