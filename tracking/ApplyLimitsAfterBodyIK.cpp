/*
 * Gathers the joint limits under a root object into a list, switches them off at start, and then
 * applies them from the solver's post-update event. Collection has to come before onStart, which
 * disables only the limits already in the list.
 */
#include "tracking/ApplyLimitsAfterBodyIK.h"

#include <fmt/format.h>

#include "engine/Log.h"

void ApplyLimitsAfterBodyIK::CollectRotationLimits() {
  const engine::SceneObject* root = rootObject ? rootObject.get() : &object();
  rotationLimits.clear();
  for (ik::AngleLimit* limit : root->getComponentsInChildren<ik::AngleLimit>(true)) rotationLimits.emplace_back(limit);
  engine::Log::info(fmt::format("[RotationLimitCollector] 在 {0} 下找到 {1} 个 RotationLimit 组件。", root->name(),
                                rotationLimits.size()));
}

void ApplyLimitsAfterBodyIK::onStart() {
  for (const auto& limit : rotationLimits)
    if (ik::AngleLimit* l = limit.get()) l->setEnabled(false);
  if (ik::FullBodySolver* solver = bodyIK.get()) listener_ = solver->postUpdate.addListener([this] { AfterBodyIK(); });
}

void ApplyLimitsAfterBodyIK::AfterBodyIK() {
  // A limit destroyed since it was collected is skipped.
  for (const auto& limit : rotationLimits)
    if (ik::AngleLimit* l = limit.get()) l->apply();
}

void ApplyLimitsAfterBodyIK::onDestroyed() {
  // Zero means no subscription, so a component destroyed before onStart, or started without a
  // solver, removes nothing.
  if (ik::FullBodySolver* solver = bodyIK.get(); solver && listener_) solver->postUpdate.removeListener(listener_);
  listener_ = 0;
}
