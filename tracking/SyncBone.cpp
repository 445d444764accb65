/*
 * Applies one copy rule: the chosen world axes of a source node are written onto a bone, position
 * before rotation. With a chain, CCIK_CallBack stores the source as the target and hooks the
 * callback that runs BeforeIK; without one, the owner calls the two copy methods itself. A missing
 * bone or source leaves the bone untouched.
 */
#include "tracking/SyncBone.h"

#include <utility>

#include "engine/Math.h"
#include "engine/Transform.h"

int SyncBone::CCIK_CallBack(const engine::Ref<engine::SceneObject>& source, std::function<void()> beforeIK) {
  target = source;
  ik::CcdChainSolver* solver = CCDIK.get();
  return solver ? solver->preUpdate.addListener(std::move(beforeIK)) : 0;
}

void SyncBone::BeforeIK() {
  SyncPosition(target.get());
  SyncRotation(target.get());
}

void SyncBone::SyncPosition(const engine::SceneObject* source) {
  engine::SceneObject* b = bone.get();
  if (!b || !source) return;
  const engine::Vector3 from = source->transform().position();
  const engine::Vector3 own = b->transform().position();
  // With from (1,2,3), own (4,5,6) and only syncPos_y set, the bone lands on (4,2,6).
  b->transform().setPosition({syncPos_x ? from.x : own.x, syncPos_y ? from.y : own.y, syncPos_z ? from.z : own.z});
}

void SyncBone::SyncRotation(const engine::SceneObject* source) {
  engine::SceneObject* b = bone.get();
  if (!b || !source) return;
  engine::Transform& t = b->transform();
  if (isQuaternion == 0 || isQuaternion == 2) {
    engine::Vector3 from = source->transform().eulerAngles();
    engine::Vector3 own = t.eulerAngles();
    if (isQuaternion == 2) {
      // Both sides are converted because the mix takes components from either; 90 degrees becomes
      // about 1.571 and returns to 90 below, apart from rounding.
      from *= engine::MathUtil::kDegToRad;
      own *= engine::MathUtil::kDegToRad;
    }
    engine::Vector3 mixed{syncRot_x ? from.x : own.x, syncRot_y ? from.y : own.y, syncRot_z ? from.z : own.z};
    if (isQuaternion == 2) mixed *= engine::MathUtil::kRadToDeg;
    t.setEulerAngles(mixed);
  } else if (isQuaternion == 1) {
    const engine::Quaternion from = source->transform().rotation();
    const engine::Quaternion own = t.rotation();
    // Set as it comes, without normalising.
    t.setRotation({syncRot_x ? from.x : own.x, syncRot_y ? from.y : own.y, syncRot_z ? from.z : own.z, from.w});
  }
}
