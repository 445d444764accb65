/*
 * Finds where the thumb tip comes closest to two joined index finger segments, index_null to
 * index_3 and index_3 to index_2. The point halfway between the thumb and the nearer hit goes to
 * the material.
 */
#include "interface/hands/ClickLightPositionSolver.h"

#include <algorithm>

#include "engine/render/Renderer.h"

float ClickLightPositionSolver::DistancePointLine(const engine::Vector3& point, const engine::Vector3& lineStart,
                                                  const engine::Vector3& lineEnd, engine::Vector3& projectPoint) {
  engine::Vector3 dir = lineEnd - lineStart;
  const float len = dir.length();
  // A segment of almost no length is not normalised, which avoids dividing by zero; the clamp
  // below then keeps the result at its start.
  if (static_cast<double>(len) > 0.000001) dir = dir / len;
  // For a segment from (0,0,0) to (2,0,0) and the point (3,1,0), the dot product 3 is clamped to
  // 2, so the nearest point is the segment's end.
  const float t = std::clamp(engine::Vector3::dot(point - lineStart, dir), 0.0f, len);
  projectPoint = lineStart + dir * t;
  return (projectPoint - point).length();
}

void ClickLightPositionSolver::onEnabled() {
  pinch.enable();
  pinchStrength.enable();
}

void ClickLightPositionSolver::onDisabled() {
  pinch.disable();
  pinchStrength.disable();
}

void ClickLightPositionSolver::onStart() { renderer_ = getComponent<engine::Renderer>(); }

void ClickLightPositionSolver::onFrame() {
  if (!thumb_null || !index_null || !index_3 || !index_2) return;
  const engine::Vector3 thumb = thumb_null->transform().position();
  t0 = DistancePointLine(thumb, index_null->transform().position(), index_3->transform().position(), tpoint0);
  t1 = DistancePointLine(thumb, index_3->transform().position(), index_2->transform().position(), tpoint1);
  const engine::Vector3 nearest = t0 < t1 ? tpoint0 : tpoint1;
  clickPosition = (thumb + nearest) * 0.5f;
  postionToShader = {clickPosition.x, clickPosition.y, clickPosition.z, 1.0f};
  engine::Renderer* renderer = renderer_.get();
  // The public position fields are already updated here, even without a renderer.
  if (!renderer) return;
  renderer->material().setFloat("_PressIntensity", pinch.isPressed() ? 1.0f : pinchStrength.readFloat());
  renderer->material().setVector("_ClickPosition", postionToShader);
}
