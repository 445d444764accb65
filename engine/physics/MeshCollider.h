#pragma once
// A collider of a mesh's triangles, in the object's space; its hits carry the triangle, the
// barycentric weights and the texture coordinate under the hit point.
#include <memory>

#include "engine/physics/Collider.h"
#include "engine/physics/Mesh.h"

namespace engine {

class MeshCollider : public Collider {
  ENGINE_COMPONENT(MeshCollider)
 public:
  std::shared_ptr<const Mesh> sharedMesh;

  bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
};

}  // namespace engine
