/*
 * Tries each active 2D collider on the mask's layers along a unit direction and keeps the nearest
 * hit.
 */
#include "engine/physics/Physics2D.h"

#include "engine/physics/Collider2D.h"

namespace engine {

RaycastHit2D Physics2D::raycast(const Vector2& origin, const Vector2& direction, float distance,
                                std::int32_t layerMask) {
  RaycastHit2D best;
  const float len = direction.length();
  if (!(len > 0.0f) || !(distance >= 0.0f)) return best;
  const Vector2 d = direction / len;
  float nearest = distance;
  for (Collider2D* c : Collider2D::active()) {
    if (!LayerMask::contains(layerMask, c->object().layer())) continue;
    float t = 0;
    Vector2 n{0, 0};
    // The first hit may lie exactly at `distance`; later ones must be strictly nearer, so a tie
    // keeps the earlier collider.
    if (c->raycast(origin, d, nearest, t, n) && (!best.collider || t < nearest)) {
      nearest = t;
      best.collider = c;
      best.distance = t;
      best.point = origin + d * t;
      best.normal = n;
    }
  }
  // A hit at 3 of 12 gives 0.25; a zero or unlimited length gives 0.
  if (best.collider) best.fraction = distance > 0 && distance < kMaxDistance ? best.distance / distance : 0.0f;
  return best;
}

}  // namespace engine
