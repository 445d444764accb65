#pragma once
// A solid box in the object's space: `center` and `size` along the local axes.
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
  ENGINE_COMPONENT(BoxCollider)
 public:
  Vector3 center{0, 0, 0};
  Vector3 size{1, 1, 1};

  bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
};

}  // namespace engine
