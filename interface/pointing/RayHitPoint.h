#pragma once
// The cursor of a pointing ray: a dot on the surface the ray hits and a straight line from the
// ray's origin to the dot, or to the ray's full length when nothing is hit. Panels shown through a
// render texture report points on the hidden panel, so for them the dot is placed by a physics ray
// of its own at the screen object that shows the panel.
#include <cstdint>

#include "engine/Scene.h"
#include "engine/physics/Ray.h"

namespace engine {
class LineRenderer;
class XRRayInteractor;
}  // namespace engine

namespace uikit {

class RayHitPoint : public engine::Component {
  ENGINE_COMPONENT(RayHitPoint)
 public:
  engine::Ref<engine::SceneObject> UIPoint;
  bool HideRayline = false;
  bool FixPosition = false;
  std::int32_t OverlayLayerMask = 0;

  bool Hide() const { return _hide; }
  void setHide(bool value) {
    if (value == _hide) return;
    _hide = value;
    SetHide(value);
  }

 protected:
  // In this order: the creation step, the hide switch, the per-frame step.
  virtual void Awake();
  virtual void SetHide(bool value);
  virtual void Update();

  void onCreated() override { Awake(); }
  void onFrame() override { Update(); }

  engine::Ref<engine::XRRayInteractor> _rayInteractor;
  engine::Ref<engine::LineRenderer> _lineRender;

 private:
  bool _hide = false;
};

}  // namespace uikit
