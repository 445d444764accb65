#pragma once
// One rule of SyncTransform: which world position axes and rotation axes (or quaternion
// components) of an avatar bone come from the source node. With a CCD chain the copy happens just
// before each of the chain's solves, otherwise every frame.
#include <cstdint>
#include <functional>

#include "engine/Scene.h"
#include "platform/ik/CcdChainSolver.h"

struct SyncBone {
  engine::Ref<engine::SceneObject> bone;
  engine::Ref<ik::CcdChainSolver> CCDIK;
  engine::Ref<engine::SceneObject> target;
  bool syncPos_x = false;
  bool syncPos_y = false;
  bool syncPos_z = false;
  // 0 Euler angles, 1 quaternion components, 2 Euler angles worked out from radians; any other
  // value copies no rotation.
  std::int32_t isQuaternion = 0;
  bool syncRot_x = false;
  bool syncRot_y = false;
  bool syncRot_z = false;

  // Takes `source` as the rule's target and, with a chain, has `beforeIK` (which runs this rule's
  // BeforeIK) called before each of its solves. Returns the subscription, 0 when there is none.
  int CCIK_CallBack(const engine::Ref<engine::SceneObject>& source, std::function<void()> beforeIK);
  void BeforeIK();
  void SyncPosition(const engine::SceneObject* source);
  void SyncRotation(const engine::SceneObject* source);
};
