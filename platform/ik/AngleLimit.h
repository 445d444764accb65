#pragma once
// Stand-in for the inverse-kinematics library's rotation limit: keeps its node's local rotation
// within `limit` degrees of the local rotation the node had when the limit was created. While the
// component is enabled it applies itself once per frame (after the per-frame calls); `apply()`
// applies it at any time, enabled or not.
#include "engine/Math.h"
#include "engine/Scene.h"

namespace ik {

class AngleLimit : public engine::Component {
  ENGINE_COMPONENT(AngleLimit)
 public:
  float limit = 45.0f;

  void apply();
  int applyCount() const { return applies_; }
  const engine::Quaternion& defaultLocalRotation() const { return default_; }

 protected:
  void onCreated() override;
  void onAfterFrame() override { apply(); }

 private:
  engine::Quaternion default_ = engine::Quaternion::identity();
  int applies_ = 0;
};

}  // namespace ik
