/*
 * Solves the ray against the plane's equation and turns the normal towards the side the ray came
 * from.
 */
#include "engine/physics/PlaneCollider.h"

namespace engine {

bool PlaneCollider::raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
  const Vector3 n = transform().up();
  const float denom = Vector3::dot(n, ray.direction);
  // A ray along the plane never meets it.
  if (std::fabs(denom) < 1e-12f) return false;
  // From 5 above, looking straight down: -5 / -1 gives 5; a plane behind the ray gives a negative
  // t.
  const float t = Vector3::dot(n, transform().position() - ray.origin) / denom;
  if (t < 0 || t > maxDistance) return false;
  hit = RaycastHit{};
  hit.collider = const_cast<PlaneCollider*>(this);
  hit.distance = t;
  hit.point = ray.at(t);
  hit.normal = denom < 0 ? n : -n;
  return true;
}

}  // namespace engine
