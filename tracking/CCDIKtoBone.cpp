/*
 * Copies marker poses to named targets through fixed tables that pair a target name with a marker
 * index. The body copy shifts each position by the pelvis marker, while the head, hand and motion
 * copies pass world poses through unchanged. A missing marker or joint skips that one target,
 * except that the body copy does nothing without its pelvis marker. Other code reaches the
 * component through Ins, which is set on creation and cleared on destruction.
 */
#include "tracking/CCDIKtoBone.h"

#include <array>
#include <cstddef>
#include <utility>

#include <fmt/format.h>

#include "engine/Log.h"

CCDIKtoBone* CCDIKtoBone::Ins = nullptr;

namespace {

// Target name and the body joint index it follows, in the order they are copied.
constexpr std::array<std::pair<const char*, std::size_t>, 11> kBodyTargets{{
    {"Head", 15},
    {"Pelvis", 0},
    {"Spine", 6},
    {"Elbow_Left", 18},
    {"Elbow_Right", 19},
    {"Hand_Left", 22},
    {"Hand_Right", 23},
    {"Foot_Left", 10},
    {"Foot_Right", 11},
    {"Knee_Left", 4},
    {"Knee_Right", 5},
}};

// The highest index here is 25, which is why the hand copies ask for 26 markers.
constexpr std::array<std::pair<const char*, std::size_t>, 5> kFingerTips{{
    {"Thumb_tip", 5},
    {"Index_tip", 10},
    {"Middle_tip", 15},
    {"Ring_tip", 20},
    {"Little_tip", 25},
}};

constexpr std::array<std::pair<const char*, std::size_t>, 3> kMotionTargets{{{"1", 0}, {"2", 1}, {"3", 2}}};

}  // namespace

void CCDIKtoBone::onCreated() { Ins = this; }

// The callers ignore the result: a short list still moves the targets whose index it reaches. With
// 20 body markers, Elbow_Right (19) is copied and Hand_Left (22) keeps its pose.
bool CCDIKtoBone::CheckLength(const NodeList& markers, std::size_t needed, const char* operation, bool& logged) {
  if (markers.size() >= needed) return true;
  if (!logged)
    engine::Log::warning(fmt::format("[CCDIKtoBone] {} got {} markers, {} needed; targets without a marker stay put",
                                     operation, markers.size(), needed));
  logged = true;
  return false;
}

// The pose is read before any joint is written, so mappings that share a name receive the same
// pose even if moving one of them also moves the source.
void CCDIKtoBone::SetWorldPose(std::vector<BoneMapping>& mappings, const char* name, const engine::SceneObject& source) {
  const engine::Vector3 position = source.transform().position();
  const engine::Quaternion rotation = source.transform().rotation();
  for (BoneMapping& mapping : mappings)
    if (engine::SceneObject* joint = mapping.boneJoint.get(); joint && mapping.boneName == name)
      joint->transform().setPositionAndRotation(position, rotation);
}

void CCDIKtoBone::SetBodyRotation(const NodeList& markers) {
  CheckLength(markers, 24, "SetBodyRotation", bodyShortLogged_);
  const engine::SceneObject* pelvis = markers.empty() ? nullptr : markers[0].get();
  if (!pelvis) return;
  tempPosVec3 = pelvis->transform().position();
  for (const auto& [name, index] : kBodyTargets) {
    const engine::SceneObject* marker = index < markers.size() ? markers[index].get() : nullptr;
    if (!marker) continue;
    const engine::Vector3 p = marker->transform().position();
    // Only x and z lose the pelvis offset. With the pelvis at (2, 0.9, 3), a head marker at (2.1,
    // 1.6, 3.2) gives (0.1, 1.6, 0.2), and the pelvis target itself lands at (0, 0.9, 0).
    const engine::Vector3 relative{p.x - tempPosVec3.x, p.y, p.z - tempPosVec3.z};
    const engine::Quaternion rotation = marker->transform().rotation();
    for (BoneMapping& mapping : boneMappings)
      if (engine::SceneObject* joint = mapping.boneJoint.get(); joint && mapping.boneName == name)
        joint->transform().setPositionAndRotation(relative, rotation);
  }
}

void CCDIKtoBone::SetHeadRotation(const engine::Ref<engine::SceneObject>& node) {
  const engine::SceneObject* source = node.get();
  engine::SceneObject* joint = headMapping.boneJoint.get();
  if (!source || !joint) return;
  joint->transform().setPositionAndRotation(source->transform().position(), source->transform().rotation());
}

void CCDIKtoBone::SetHandRotation_Left(const NodeList& markers) {
  // The flag is local, so a short list is logged on every call, unlike in the body copy.
  bool logged = false;
  CheckLength(markers, 26, "SetHandRotation_Left", logged);
  for (const auto& [name, index] : kFingerTips)
    if (const engine::SceneObject* marker = index < markers.size() ? markers[index].get() : nullptr)
      SetWorldPose(HandMappings_Left, name, *marker);
}

void CCDIKtoBone::SetHandRotation_Right(const NodeList& markers) {
  bool logged = false;
  CheckLength(markers, 26, "SetHandRotation_Right", logged);
  for (const auto& [name, index] : kFingerTips)
    if (const engine::SceneObject* marker = index < markers.size() ? markers[index].get() : nullptr)
      SetWorldPose(HandMappings_Right, name, *marker);
}

void CCDIKtoBone::SetMotionRotation(const NodeList& markers) {
  bool logged = false;
  CheckLength(markers, 3, "SetMotionRotation", logged);
  for (const auto& [name, index] : kMotionTargets)
    if (const engine::SceneObject* marker = index < markers.size() ? markers[index].get() : nullptr)
      SetWorldPose(motionMappings, name, *marker);
}

void CCDIKtoBone::onDestroyed() {
  // A newer instance may have taken over Ins, and it must stay registered.
  if (Ins == this) Ins = nullptr;
}
