/*
 * Fills boneMapping once at start and then copies the vendor's joint poses onto those nodes frame
 * by frame. The index in boneMapping is the numeric body role and is also used as the index into
 * roleDatas, so the two must stay in the same order. The tracking state is read again every frame,
 * so posing begins by itself once the state becomes valid.
 */
#include "tracking/HXR_BodyTrackingBlock.h"

#include <algorithm>
#include <deque>

#include "engine/Log.h"
#include "engine/Transform.h"
#include "platform/BodyTrackerRole.h"
#include "platform/HXR_MotionTracking.h"

void HXR_BodyTrackingBlock::onStart() {
  // Added to the position the root already has, so running this twice would shift the skeleton
  // twice.
  if (engine::SceneObject* root = skeletonJoints.get())
    root->transform().setLocalPosition(root->transform().localPosition() + engine::Vector3{0, 0, zDistance});
  MapSkeleton();
  StartBodyTracking();
}

void HXR_BodyTrackingBlock::MapSkeleton() {
  engine::SceneObject* root = skeletonJoints.get();
  if (!root) return;
  // Breadth-first: a node's children are queued before the node is looked at.
  std::deque<engine::SceneObject*> queue{root};
  while (!queue.empty()) {
    engine::SceneObject* node = queue.front();
    queue.pop_front();
    for (engine::Transform* child : node->transform().children()) queue.push_back(&child->object());
    const auto role = hxr::BodyTrackerRoleNamed(node->name());
    // An unknown name becomes -1 and is skipped with a warning, but its children are already
    // queued and can still be mapped. If two nodes carry the same role, the one visited later
    // wins.
    const auto index = role ? static_cast<int>(*role) : -1;
    if (index < 0 || index >= static_cast<int>(boneMapping.size())) {
      engine::Log::warning(node->name() + " was not found.");
      continue;
    }
    boneMapping[static_cast<std::size_t>(index)] = node;
    if (engine::Transform* cube = node->transform().find("Cube"))
      cube->object().setActive(showCube);
  }
}

void HXR_BodyTrackingBlock::StartBodyTracking() {
  HXR_MotionTracking::GetBodyTrackingSupported(supportedBT);
  if (!supportedBT) return;
  HXR_MotionTracking::CheckMotionTrackerNumber(hxr::MotionTrackerNum::THREE);
  HXR_MotionTracking::StartBodyTracking(hxr::BODY_JOINT_SET_BODY_FULL_START, hxr::BodyTrackingBoneLength{});
  HXR_MotionTracking::GetBodyTrackingState(istracking, bs);
  if (bs.stateCode != hxr::BT_VALID) HXR_MotionTracking::StartMotionTrackerCalibApp();
  if (engine::SceneObject* root = skeletonJoints.get()) root->setActive(true);
  updateBT = true;
}

void HXR_BodyTrackingBlock::onFrame() {
  if (!updateBT) return;
  HXR_MotionTracking::GetBodyTrackingState(istracking, bs);
  if (bs.stateCode != hxr::BT_VALID) return;
  // 0 is the success code here; on any other result the nodes keep their last pose.
  if (HXR_MotionTracking::GetBodyTrackingData(bdi, bd) != 0 || !bd.roleDatas) return;
  // Only the joints the data carry: a short role array leaves the other nodes where they are.
  const std::size_t n = std::min<std::size_t>(boneMapping.size(), bd.roleDataCount);
  // With 24 mapped places and 20 delivered roles, only places 0 to 19 are posed.
  for (std::size_t i = 0; i < n; ++i) {
    engine::SceneObject* node = boneMapping[i].get();
    if (!node) continue;
    const hxr::BodyTrackerTransPose& p = bd.roleDatas[i].localPose;
    node->transform().setLocalPose(
        {static_cast<float>(p.PosX), static_cast<float>(p.PosY), static_cast<float>(p.PosZ)},
        {static_cast<float>(p.RotQx), static_cast<float>(p.RotQy), static_cast<float>(p.RotQz), static_cast<float>(p.RotQw)});
  }
}

void HXR_BodyTrackingBlock::onDestroyed() {
  HXR_MotionTracking::StopBodyTracking();
  updateBT = false;
}
