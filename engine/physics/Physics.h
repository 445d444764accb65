#pragma once
// Raycasts against the 3D colliders of the scene.
#include <cstdint>
#include <limits>

#include "engine/physics/Ray.h"

namespace engine {

class Physics {
 public:
  static constexpr float kMaxDistance = std::numeric_limits<float>::max();

  // The nearest collider on a layer of `layerMask` that the ray meets within maxDistance. A zero
  // direction meets nothing. Allocates nothing.
  static bool raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = kMaxDistance, std::int32_t layerMask = LayerMask::kDefaultRaycastLayers);
  static bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kMaxDistance,
                      std::int32_t layerMask = LayerMask::kDefaultRaycastLayers) {
    return raycast(ray.origin, ray.direction, hit, maxDistance, layerMask);
  }
};

}  // namespace engine
