#pragma once
// The rectangle of a panel element in its object's XY plane: `size` in local units around the
// object's position, placed by `pivot` ((0.5, 0.5) centres it). The element faces along the
// object's -Z axis, towards a viewer in front of the panel.
//
// Screen tests go through a camera: the pixel's ray meets the element's plane, and the point is
// tested in the rectangle. Without a camera (a screen-space overlay panel) the pixel is a point of
// the panel's plane, seen straight along +Z.
#include "engine/Scene.h"
#include "engine/physics/Ray.h"

namespace engine {

class Camera;

class PanelRect : public Component {
  ENGINE_COMPONENT(PanelRect)
 public:
  Vector2 size{100, 100};
  Vector2 pivot{0.5f, 0.5f};
  // Where the element hangs in its parent's rectangle (fractions of the parent's size, (0, 0) its
  // lower left), kept for panels placed by anchor; the anchored position, the pivot's offset from
  // there, is the object's local x and y.
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 anchoredPosition() const {
    const Vector3 p = transform().localPosition();
    return {p.x, p.y};
  }
  void setAnchoredPosition(const Vector2& position) {
    transform().setLocalPosition({position.x, position.y, transform().localPosition().z});
  }

  // The element's placement in the world, as one rectangle frame.
  struct Frame {
    Vector3 origin;  // the world position of the local origin
    Vector3 axisX;   // world vector of one local unit along X (scale included)
    Vector3 axisY;
    Vector3 normal;  // unit forward axis
    Vector2 min, max;  // the rectangle in local units
    // The local point of a world point of the plane.
    Vector2 toLocal(const Vector3& p) const {
      const Vector3 d = p - origin;
      const float sx = axisX.lengthSquared(), sy = axisY.lengthSquared();
      return {sx > 0 ? Vector3::dot(d, axisX) / sx : 0.0f, sy > 0 ? Vector3::dot(d, axisY) / sy : 0.0f};
    }
    bool contains(const Vector2& local) const {
      return local.x >= min.x && local.x <= max.x && local.y >= min.y && local.y <= max.y;
    }
    // Where the ray meets the plane (t along the ray, any sign); false when parallel to it.
    bool intersect(const Ray& ray, float& t) const {
      const float denom = Vector3::dot(normal, ray.direction);
      if (std::fabs(denom) < 1e-12f) return false;
      t = Vector3::dot(normal, origin - ray.origin) / denom;
      return true;
    }
  };
  Frame frame() const;

  // Lower-left, upper-left, upper-right, lower-right, in world space.
  void worldCorners(Vector3 (&corners)[4]) const;
  Vector3 worldCenter() const;
  // The ray of a screen point for a camera, or for an overlay panel when camera is null.
  static Ray screenRay(const Camera* camera, const Vector2& screen);

  bool containsScreenPoint(const Vector2& screen, const Camera* camera) const;
  bool screenPointToWorldPointInRectangle(const Vector2& screen, const Camera* camera, Vector3& world) const;
};

}  // namespace engine
