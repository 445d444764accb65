/*
 * Measures the turn away from the creation-time rotation and, past the limit, shortens it along
 * the same arc.
 */
#include "platform/ik/AngleLimit.h"

#include "engine/Transform.h"

namespace ik {

void AngleLimit::onCreated() { default_ = transform().localRotation(); }

void AngleLimit::apply() {
  ++applies_;
  engine::Transform& t = transform();
  const engine::Quaternion relative = default_.inverse() * t.localRotation();
  const float angle = engine::Quaternion::angleBetween(engine::Quaternion::identity(), relative);
  if (angle <= limit || angle <= 0) return;
  const float allowed = limit < 0 ? 0.0f : limit;
  // With limit 45 and angle 90 the factor is 0.5; a negative limit gives 0, the default rotation
  // itself.
  t.setLocalRotation(default_ * engine::Quaternion::slerp(engine::Quaternion::identity(), relative, allowed / angle));
}

}  // namespace ik
