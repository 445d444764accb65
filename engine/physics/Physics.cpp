/*
 * Asks each active collider on the mask's layers for a hit and keeps the nearest, shrinking the
 * search distance with each one found.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/Collider.h"

namespace engine {

bool Physics::raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      std::int32_t layerMask) {
  const float len = direction.length();
  // The negated comparisons also refuse a NaN length or distance; `hit` is then left untouched.
  if (!(len > 0.0f) || !(maxDistance >= 0.0f)) return false;
  const Ray ray{origin, direction / len};
  bool found = false;
  float best = maxDistance;
  RaycastHit candidate;
  for (Collider* c : Collider::active()) {
    if (!LayerMask::contains(layerMask, c->object().layer())) continue;
    if (c->raycast(ray, best, candidate) && candidate.distance <= best) {
      best = candidate.distance;
      hit = candidate;
      found = true;
    }
  }
  return found;
}

}  // namespace engine
