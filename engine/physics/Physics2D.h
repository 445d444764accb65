#pragma once
// Raycasts against the 2D colliders, in the world's XY plane.
#include <cstdint>
#include <limits>

#include "engine/physics/Ray.h"

namespace engine {

class Collider2D;

struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Vector2 point{0, 0};
  Vector2 normal{0, 0};
  float distance = 0;
  // The distance as a part of the ray's length asked for (0 at the origin, 1 at the end).
  float fraction = 0;
  explicit operator bool() const { return collider != nullptr; }
};

class Physics2D {
 public:
  static constexpr float kMaxDistance = std::numeric_limits<float>::max();

  // The nearest 2D collider on a layer of `layerMask` along the ray within `distance`; an empty
  // hit (no collider) when there is none or the direction is zero.
  static RaycastHit2D raycast(const Vector2& origin, const Vector2& direction, float distance = kMaxDistance,
                              std::int32_t layerMask = LayerMask::kDefaultRaycastLayers);
};

}  // namespace engine
