#pragma once
// Copies mirrored joints of the preview rig onto the targets that the avatar's inverse-kinematics
// chains reach for. The body copy keeps the avatar over the origin: targets take the markers'
// heights but their horizontal offset from the pelvis.
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Scene.h"

class CCDIKtoBone : public engine::Component {
  ENGINE_COMPONENT(CCDIKtoBone)
 public:
  // A list of rig markers, by index.
  using NodeList = std::vector<engine::Ref<engine::SceneObject>>;

  // One target: every mapping with a name takes the pose of the joint of that name.
  struct BoneMapping {
    std::string boneName;
    engine::Ref<engine::SceneObject> boneJoint;  // may be missing
  };

  static CCDIKtoBone* Ins;

  // Set in the scene.
  BoneMapping headMapping;
  std::vector<BoneMapping> boneMappings;
  std::vector<BoneMapping> HandMappings_Left;
  std::vector<BoneMapping> HandMappings_Right;
  std::vector<BoneMapping> motionMappings;
  // The pelvis position of the last body copy.
  engine::Vector3 tempPosVec3{0, 0, 0};

  // The eleven body targets from the 24 body markers, relative to the pelvis (marker 0).
  void SetBodyRotation(const NodeList& markers);
  // World poses, without the pelvis offset.
  void SetHeadRotation(const engine::Ref<engine::SceneObject>& node);
  void SetHandRotation_Left(const NodeList& markers);
  void SetHandRotation_Right(const NodeList& markers);
  void SetMotionRotation(const NodeList& markers);

 protected:
  void onCreated() override;
  void onDestroyed() override;

 private:
  // Whether `markers` reaches index `needed - 1`; a short list is logged (the body copy, which runs
  // every frame, logs it once).
  bool CheckLength(const NodeList& markers, std::size_t needed, const char* operation, bool& logged);
  static void SetWorldPose(std::vector<BoneMapping>& mappings, const char* name, const engine::SceneObject& source);

  bool bodyShortLogged_ = false;
};
