#pragma once
// Base of the 3D colliders. A collider takes part in raycasts while it is enabled and its object is
// active in the hierarchy; its object's layer decides which masks see it. Each kind tests a ray in
// its own way, in world space, with the object's current transform.
#include <vector>

#include "engine/Scene.h"
#include "engine/physics/Ray.h"

namespace engine {

class Collider : public Component {
 public:
  // The nearest point of this collider on the ray (unit direction) within maxDistance; rays that
  // start inside a solid collider do not hit it.
  virtual bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const = 0;

  // Every collider taking part in raycasts now, in the order they came in.
  static const std::vector<Collider*>& active();

 protected:
  void onEnabled() override;
  void onDisabled() override;
  void onDestroyed() override;

  // The ray in the object's own space: the direction is not unit length there, but a ray
  // parameter means the same distance in both spaces.
  void toLocal(const Ray& ray, Vector3& origin, Vector3& direction) const;
  // A local surface normal in world space (through the inverse transpose, unit length).
  Vector3 normalToWorld(const Vector3& localNormal) const;
};

}  // namespace engine
