#pragma once
// Applies the avatar's joint rotation limits right after each solve of the full-body solver, and
// only then: the limits found under the root are switched off so that none acts by itself.
#include <vector>

#include "engine/Scene.h"
#include "platform/ik/AngleLimit.h"
#include "platform/ik/FullBodySolver.h"

class ApplyLimitsAfterBodyIK : public engine::Component {
  ENGINE_COMPONENT(ApplyLimitsAfterBodyIK)
 public:
  // Set in the scene (before the component is created: the limits are collected then).
  engine::Ref<engine::SceneObject> rootObject;
  engine::Ref<ik::FullBodySolver> bodyIK;
  // Every limit on the root and its descendants, inactive ones included, depth-first.
  std::vector<engine::Ref<ik::AngleLimit>> rotationLimits;

  void CollectRotationLimits();
  void AfterBodyIK();

 protected:
  void onCreated() override { CollectRotationLimits(); }
  void onStart() override;
  void onDestroyed() override;

 private:
  int listener_ = 0;
};
