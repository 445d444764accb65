/*
 * Keeps the list of 2D colliders in step with their enable, disable and destroy callbacks, and
 * tests rays against upright rectangles in world space. The list is separate from the 3D one and
 * does not own its pointers.
 */
#include "engine/physics/Collider2D.h"

#include <algorithm>

namespace engine {
namespace {

std::vector<Collider2D*>& registry() {
  static std::vector<Collider2D*> colliders = [] {
    std::vector<Collider2D*> v;
    v.reserve(64);
    return v;
  }();
  return colliders;
}

}  // namespace

const std::vector<Collider2D*>& Collider2D::active() { return registry(); }

void Collider2D::onEnabled() {
  auto& r = registry();
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}
void Collider2D::onDisabled() { std::erase(registry(), this); }
void Collider2D::onDestroyed() { std::erase(registry(), this); }

bool BoxCollider2D::raycast(const Vector2& origin, const Vector2& direction, float maxDistance, float& distance,
                            Vector2& normal) const {
  const Vector3 p = transform().position();
  const Vector3 s = transform().lossyScale();
  const Vector2 c{p.x + offset.x * s.x, p.y + offset.y * s.y};
  // The absolute value keeps the half extents positive under a mirrored (negative) scale, so lo
  // stays below hi.
  const Vector2 half{std::fabs(size.x * s.x) * 0.5f, std::fabs(size.y * s.y) * 0.5f};
  const float lo[2] = {c.x - half.x, c.y - half.y}, hi[2] = {c.x + half.x, c.y + half.y};
  const float o[2] = {origin.x, origin.y}, d[2] = {direction.x, direction.y};
  // The limits start as the allowed stretch of the ray, so a box behind the origin or beyond
  // maxDistance ends with entry past exit and misses.
  float tEnter = 0, tExit = maxDistance;
  int axis = -1;
  float sign = 0;
  for (int a = 0; a < 2; ++a) {
    if (std::fabs(d[a]) < 1e-12f) {
      if (o[a] < lo[a] || o[a] > hi[a]) return false;
      continue;
    }
    float t0 = (lo[a] - o[a]) / d[a], t1 = (hi[a] - o[a]) / d[a];
    float sg = -1;
    if (t0 > t1) {
      std::swap(t0, t1);
      sg = 1;
    }
    // Strictly greater: when the ray starts inside, no axis raises the entry above 0 and axis
    // stays -1.
    if (t0 > tEnter) {
      tEnter = t0;
      axis = a;
      sign = sg;
    }
    tExit = std::min(tExit, t1);
    if (tEnter > tExit) return false;
  }
  distance = tEnter;
  // Without an entry face the normal points back along the ray, and the distance is 0.
  normal = axis == 0 ? Vector2{sign, 0} : (axis == 1 ? Vector2{0, sign} : -direction);
  return true;
}

}  // namespace engine
