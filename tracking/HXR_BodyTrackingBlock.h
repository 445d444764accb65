#pragma once
// Shows the vendor's full-body tracking directly on a skeleton of named joint nodes, without the
// tracking sampler: at start it maps the skeleton's nodes to body-joint roles by name, starts body
// tracking itself (opening the tracker calibration application when the state is not valid), and
// every frame poses each mapped node from the vendor's body data. Destroying it stops body tracking.
#include <array>

#include "engine/Scene.h"
#include "platform/HxrTrackingTypes.h"

class HXR_BodyTrackingBlock : public engine::Component {
  ENGINE_COMPONENT(HXR_BodyTrackingBlock)
 public:
  engine::Ref<engine::SceneObject> skeletonJoints;
  bool showCube = true;
  float zDistance = 0.0f;
  bool supportedBT = false;
  bool updateBT = true;
  hxr::BodyTrackingGetDataInfo bdi;
  hxr::BodyTrackingData bd;
  std::array<engine::Ref<engine::SceneObject>, 24> boneMapping;
  hxr::BodyTrackingStatus bs;
  bool istracking = false;

 protected:
  void onStart() override;
  void onFrame() override;
  void onDestroyed() override;

 private:
  void MapSkeleton();
  void StartBodyTracking();
};
