#pragma once
// Base of the 2D colliders, which live in the world's XY plane. Like the 3D ones they take part in
// raycasts while enabled and active, on their object's layer.
#include <vector>

#include "engine/Scene.h"

namespace engine {

class Collider2D : public Component {
 public:
  // Where the 2D ray (unit direction) enters this collider within maxDistance: the distance
  // along the ray and the surface normal there. A ray that starts inside hits at distance 0.
  virtual bool raycast(const Vector2& origin, const Vector2& direction, float maxDistance, float& distance,
                       Vector2& normal) const = 0;

  static const std::vector<Collider2D*>& active();

 protected:
  void onEnabled() override;
  void onDisabled() override;
  void onDestroyed() override;
};

// An upright rectangle: `offset` and `size` in the object's XY plane, scaled by the object's scale
// and placed at its position (rotation is not applied).
class BoxCollider2D : public Collider2D {
  ENGINE_COMPONENT(BoxCollider2D)
 public:
  Vector2 offset{0, 0};
  Vector2 size{1, 1};

  bool raycast(const Vector2& origin, const Vector2& direction, float maxDistance, float& distance,
               Vector2& normal) const override;
};

}  // namespace engine
