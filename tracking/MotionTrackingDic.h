#pragma once
// One motion-tracker marker of the preview rig, set in the scene: the marker stands for the tracker
// with this serial.
#include <string>

#include "engine/Scene.h"

struct MotionTrackingDic {
  std::string id;
  std::string SN;
  engine::Ref<engine::SceneObject> motionObj;
};
