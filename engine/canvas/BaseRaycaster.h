#pragma once
// Base of the raycasters: each one finds what a pointer points at in its own world (a panel, the
// 3D scene) and appends it to the list the event system collects. A raycaster takes part while it
// is enabled and active.
#include <vector>

#include "engine/Scene.h"
#include "engine/canvas/PointerEventData.h"
#include "engine/canvas/RaycastResult.h"

namespace engine {

class Camera;

class BaseRaycaster : public Component {
 public:
  virtual void raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) = 0;
  virtual Camera* eventCamera() const = 0;
  virtual int sortOrderPriority() const { return 0x7fffffff; }
  virtual int renderOrderPriority() const { return 0x7fffffff; }

  static const std::vector<BaseRaycaster*>& active();

 protected:
  void onEnabled() override;
  void onDisabled() override;
  void onDestroyed() override;
};

}  // namespace engine
