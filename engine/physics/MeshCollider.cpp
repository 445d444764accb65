/*
 * Carries a world ray into the mesh's own space, lets the mesh find the nearest triangle, and
 * turns that answer back into a world-space hit.
 */
#include "engine/physics/MeshCollider.h"

namespace engine {

bool MeshCollider::raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
  if (!sharedMesh) return false;
  Vector3 o, d;
  toLocal(ray, o, d);
  RaycastHit found;
  float t = 0;
  if (!sharedMesh->raycast(o, d, maxDistance, t, found)) return false;
  found.collider = const_cast<MeshCollider*>(this);
  // The parameter also serves as world distance, so `toLocal` must not rescale `d`.
  found.distance = t;
  found.point = ray.at(t);
  Vector3 n = normalToWorld(sharedMesh->triangleNormal(found.triangleIndex));
  // Hit from behind: the normal faces the ray.
  if (Vector3::dot(n, ray.direction) > 0) n = -n;
  found.normal = n;
  hit = found;
  return true;
}

}  // namespace engine
