#pragma once
// What the dispatcher offers of a controller's pointing ray: where the ray starts and points, and
// what it hits in the 3D scene and on the panels in this frame. The scene's ray interactors
// provide it; a straight ray along an object's forward axis serves where nothing more is needed.
#include <string>

#include "engine/Math.h"
#include "engine/Scene.h"

struct RayHitInfo {
  engine::Ref<engine::SceneObject> object;
  engine::Vector3 point{0, 0, 0};
  float distance = 0;
};

class RayInteractor {
 public:
  virtual ~RayInteractor() = default;
  virtual void getLineOriginAndDirection(engine::Vector3& origin, engine::Vector3& direction) const = 0;
  virtual bool TryGetCurrent3DRaycastHit(RayHitInfo& hit) const = 0;
  virtual bool TryGetCurrentUIRaycastResult(RayHitInfo& result) const = 0;
};

// A straight ray from its object along the object's forward axis; its hits are what the scene's
// raycasting last found for it (set through setCurrentHits).
class ForwardRayInteractor : public engine::Component, public RayInteractor {
  ENGINE_COMPONENT(ForwardRayInteractor)
 public:
  void getLineOriginAndDirection(engine::Vector3& origin, engine::Vector3& direction) const override {
    origin = transform().position();
    direction = transform().forward();
  }
  bool TryGetCurrent3DRaycastHit(RayHitInfo& hit) const override { return take(hit3D_, hit); }
  bool TryGetCurrentUIRaycastResult(RayHitInfo& result) const override { return take(hitUI_, result); }
  void setCurrentHits(const RayHitInfo& hit3D, const RayHitInfo& hitUI) {
    hit3D_ = hit3D;
    hitUI_ = hitUI;
  }

 private:
  static bool take(const RayHitInfo& from, RayHitInfo& to) {
    if (!from.object) return false;
    to = from;
    return true;
  }
  RayHitInfo hit3D_;
  RayHitInfo hitUI_;
};
