#pragma once
// An endless plane through the object's position, facing along the object's up axis; hit from
// either side.
#include "engine/physics/Collider.h"

namespace engine {

class PlaneCollider : public Collider {
  ENGINE_COMPONENT(PlaneCollider)
 public:
  bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
};

}  // namespace engine
