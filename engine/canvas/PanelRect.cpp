/*
 * Computes where a panel element lies in the world and tests screen points against it. Everything
 * rests on the frame, built from the transform chain, and on the pointer's ray: their intersection
 * gives a world point, which toLocal turns into rectangle units. These methods rebuild the frame
 * on every call instead of using the canvas's cached one.
 */
#include "engine/canvas/PanelRect.h"

#include "engine/render/Camera.h"

namespace engine {

PanelRect::Frame PanelRect::frame() const {
  // Position, rotation and scale in one walk up the parents (the transform's own getters walk the
  // chain once each); a panel refreshes every graphic's frame once per frame.
  const Transform& t = transform();
  Vector3 p = t.localPosition();
  Quaternion r = t.localRotation();
  Vector3 s = t.localScale();
  for (const Transform* a = t.parent(); a; a = a->parent()) {
    // Scale, then rotate, then translate: under an unrotated parent at x = 10 with scale 2, a
    // child at x = 3 lands at 16.
    p = a->localPosition() + a->localRotation() * Vector3::scale(a->localScale(), p);
    r = a->localRotation() * r;
    s = Vector3::scale(a->localScale(), s);
  }
  Frame f;
  f.origin = p;
  f.axisX = r * Vector3{s.x, 0, 0};
  f.axisY = r * Vector3{0, s.y, 0};
  f.normal = (r * Vector3{0, 0, 1}).normalized();
  // The pivot is the local origin: width 100 with pivot.x 0.25 spans -25 to 75.
  f.min = {-pivot.x * size.x, -pivot.y * size.y};
  f.max = {(1.0f - pivot.x) * size.x, (1.0f - pivot.y) * size.y};
  return f;
}

void PanelRect::worldCorners(Vector3 (&corners)[4]) const {
  const Frame f = frame();
  const auto at = [&](float x, float y) { return f.origin + f.axisX * x + f.axisY * y; };
  corners[0] = at(f.min.x, f.min.y);
  corners[1] = at(f.min.x, f.max.y);
  corners[2] = at(f.max.x, f.max.y);
  corners[3] = at(f.max.x, f.min.y);
}

Vector3 PanelRect::worldCenter() const {
  const Frame f = frame();
  return f.origin + f.axisX * ((f.min.x + f.max.x) * 0.5f) + f.axisY * ((f.min.y + f.max.y) * 0.5f);
}

Ray PanelRect::screenRay(const Camera* camera, const Vector2& screen) {
  if (camera) return camera->screenPointToRay(screen);
  // Starting far in front along -Z gives planes beyond z = -10000 a positive t.
  return {{screen.x, screen.y, -1.0e4f}, {0, 0, 1}};
}

bool PanelRect::screenPointToWorldPointInRectangle(const Vector2& screen, const Camera* camera, Vector3& world) const {
  const Frame f = frame();
  const Ray ray = screenRay(camera, screen);
  float t;
  // On failure `world` is left untouched; on success the point may lie outside the rectangle.
  if (!f.intersect(ray, t)) return false;
  world = ray.at(t);
  return true;
}

bool PanelRect::containsScreenPoint(const Vector2& screen, const Camera* camera) const {
  const Frame f = frame();
  const Ray ray = screenRay(camera, screen);
  float t;
  if (!f.intersect(ray, t)) return false;
  return f.contains(f.toLocal(ray.at(t)));
}

}  // namespace engine
