/*
 * Intersects a ray with the box in local space by narrowing an entry and exit parameter over three
 * axis slabs, then reports the hit in world space. The axis that set the last entry gives the
 * normal.
 */
#include "engine/physics/BoxCollider.h"

namespace engine {

bool BoxCollider::raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
  Vector3 o, d;
  toLocal(ray, o, d);
  const Vector3 lo = center - size * 0.5f, hi = center + size * 0.5f;
  const float oo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z};
  const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
  // Starting at minus infinity lets the entry go negative when the ray starts inside the box, and
  // the final test then rejects it.
  float tEnter = -MathUtil::kInfinity, tExit = MathUtil::kInfinity;
  int enterAxis = -1;
  float enterSign = 0;
  for (int a = 0; a < 3; ++a) {
    // A ray parallel to this slab never crosses its faces, so it misses or the axis sets no limit.
    if (std::fabs(dd[a]) < 1e-12f) {
      if (oo[a] < l[a] || oo[a] > h[a]) return false;
      continue;
    }
    // For a unit cube at the origin and a ray from z = -3 along +z, this gives 2.5 and 3.5, so the
    // normal is (0, 0, -1).
    float t0 = (l[a] - oo[a]) / dd[a], t1 = (h[a] - oo[a]) / dd[a];
    float sign = -1;  // entering through the low face
    if (t0 > t1) {
      std::swap(t0, t1);
      sign = 1;
    }
    if (t0 > tEnter) {
      tEnter = t0;
      enterAxis = a;
      enterSign = sign;
    }
    if (t1 < tExit) tExit = t1;
    if (tEnter > tExit) return false;
  }
  if (enterAxis < 0 || tEnter < 0 || tEnter > maxDistance) return false;
  Vector3 n{0, 0, 0};
  (enterAxis == 0 ? n.x : (enterAxis == 1 ? n.y : n.z)) = enterSign;
  hit = RaycastHit{};
  hit.collider = const_cast<BoxCollider*>(this);
  hit.distance = tEnter;
  hit.point = ray.at(tEnter);
  hit.normal = normalToWorld(n);
  return true;
}

}  // namespace engine
