/*
 * Turns the bones in world space towards a goal position read once per update. Each turn moves the
 * end, so its position is read again for every bone.
 */
#include "platform/ik/CcdChainSolver.h"

#include "engine/Math.h"
#include "engine/Transform.h"

namespace ik {

void CcdChainSolver::update() {
  ++updates_;
  preUpdate.invoke();
  // Looked up after the event, so a handler can still change the target or the bones for this
  // solve.
  const engine::SceneObject* goal = target.get();
  if (!goal || bones.size() < 2) return;
  engine::SceneObject* end = bones.back().get();
  if (!end) return;
  const float weight = engine::MathUtil::clamp01(positionWeight);
  if (weight <= 0) return;
  const engine::Vector3 goalPosition = goal->transform().position();
  for (int pass = 0; pass < iterations; ++pass) {
    // The test lowers the index before the body runs: with 4 bones the body sees 2, 1, 0.
    for (std::size_t i = bones.size() - 1; i-- > 0;) {
      engine::SceneObject* bone = bones[i].get();
      if (!bone) continue;
      engine::Transform& t = bone->transform();
      const engine::Vector3 toEnd = end->transform().position() - t.position();
      const engine::Vector3 toGoal = goalPosition - t.position();
      // A zero-length direction defines no turn.
      if (toEnd.lengthSquared() == 0 || toGoal.lengthSquared() == 0) continue;
      const engine::Quaternion turn = engine::Quaternion::slerp(
          engine::Quaternion::identity(), engine::Quaternion::fromToRotation(toEnd, toGoal), weight);
      t.setRotation((turn * t.rotation()).normalized());
    }
    if (engine::Vector3::distance(end->transform().position(), goalPosition) <= tolerance) break;
  }
}

}  // namespace ik
