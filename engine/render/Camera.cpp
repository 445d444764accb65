/*
 * Maps points between the world, the camera's local space and pixels, and keeps the list of
 * enabled cameras. Both directions pass through normalized image coordinates from -1 to 1, where
 * perspective scales with depth and orthographic does not. The enable, disable and destroy hooks
 * maintain the list that `main` and `all` read.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

std::vector<Camera*>& registry() {
  static std::vector<Camera*> cameras;
  return cameras;
}

}  // namespace

float Camera::aspect() const {
  const int h = pixelHeight();
  // An image without height gets 1, so that the divisions by the aspect stay finite.
  return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

Vector3 Camera::worldToScreenPoint(const Vector3& world) const {
  const Quaternion inv = transform().rotation().inverse();
  const Vector3 local = inv * (world - transform().position());
  const float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
  float nx, ny;
  if (orthographic) {
    nx = local.x / (orthographicSize * aspect());
    ny = local.y / orthographicSize;
  } else {
    const float tanHalf = std::tan(fieldOfView * 0.5f * MathUtil::kDegToRad);
    // Points on the camera's own plane have no image; they map to the far edges, not to NaN.
    const float z = std::fabs(local.z) > 1e-12f ? local.z : 1e-12f;
    nx = local.x / (z * tanHalf * aspect());
    ny = local.y / (z * tanHalf);
  }
  // On a 1920-pixel-wide image nx = 0.5 gives x = 1440. In perspective a point behind the camera
  // comes out mirrored, so check that z is positive before using x and y.
  return {(nx + 1.0f) * 0.5f * w, (ny + 1.0f) * 0.5f * h, local.z};
}

Vector3 Camera::screenToWorldPoint(const Vector3& screen) const {
  const float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
  const float nx = w > 0 ? screen.x / w * 2.0f - 1.0f : 0.0f;
  const float ny = h > 0 ? screen.y / h * 2.0f - 1.0f : 0.0f;
  Vector3 local;
  if (orthographic) {
    local = {nx * orthographicSize * aspect(), ny * orthographicSize, screen.z};
  } else {
    const float tanHalf = std::tan(fieldOfView * 0.5f * MathUtil::kDegToRad);
    local = {nx * tanHalf * aspect() * screen.z, ny * tanHalf * screen.z, screen.z};
  }
  return transform().position() + transform().rotation() * local;
}

Ray Camera::screenPointToRay(const Vector2& screen) const {
  const Vector3 nearPoint = screenToWorldPoint({screen.x, screen.y, nearClipPlane});
  if (orthographic) return {nearPoint, transform().forward()};
  // A second point one unit deeper under the same pixel gives the perspective ray its slant.
  const Vector3 farPoint = screenToWorldPoint({screen.x, screen.y, nearClipPlane + 1.0f});
  return {nearPoint, (farPoint - nearPoint).normalized()};
}

Camera* Camera::main() {
  // With several main cameras, the one enabled earliest wins.
  for (Camera* c : registry())
    if (c->isMainCamera) return c;
  return nullptr;
}

const std::vector<Camera*>& Camera::all() { return registry(); }

void Camera::onEnabled() {
  auto& r = registry();
  // Enabling twice must not list the camera twice, since one entry is expected per camera.
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}
void Camera::onDisabled() { std::erase(registry(), this); }
void Camera::onDestroyed() { std::erase(registry(), this); }

}  // namespace engine
