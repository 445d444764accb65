/*
 * Keeps the list of colliders that raycasts visit, changed by the component's enable, disable and
 * destroy callbacks, and converts rays and normals between world and local space. The list does
 * not own its pointers.
 */
#include "engine/physics/Collider.h"

#include <algorithm>

namespace engine {
namespace {

std::vector<Collider*>& registry() {
  static std::vector<Collider*> colliders = [] {
    std::vector<Collider*> v;
    v.reserve(256);
    return v;
  }();
  return colliders;
}

Matrix4x4 localToWorld(const Transform& t) { return Matrix4x4::trs(t.position(), t.rotation(), t.lossyScale()); }

}  // namespace

// This is the live list, so enabling or disabling a collider while iterating over it can
// invalidate the iterators.
const std::vector<Collider*>& Collider::active() { return registry(); }

void Collider::onEnabled() {
  auto& r = registry();
  // The search keeps a collider from being listed twice.
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void Collider::onDisabled() { std::erase(registry(), this); }
// Erasing a collider that onDisabled already removed does nothing.
void Collider::onDestroyed() { std::erase(registry(), this); }

void Collider::toLocal(const Ray& ray, Vector3& origin, Vector3& direction) const {
  const Matrix4x4 inv = localToWorld(transform()).inverse();
  origin = inv.multiplyPoint(ray.origin);
  direction = inv.multiplyVector(ray.direction);
}

Vector3 Collider::normalToWorld(const Vector3& localNormal) const {
  // Under uneven scale the plain matrix would tilt normals off the surface: with scale (2, 1, 1),
  // normal (1, 1, 0) must become the direction of (0.5, 1, 0).
  const Matrix4x4 invT = localToWorld(transform()).inverse().transpose();
  return invT.multiplyVector(localNormal).normalized();
}

}  // namespace engine
