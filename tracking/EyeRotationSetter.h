#pragma once
// Turns an eye towards the wearer's combined eye gaze: the gaze point (a child node) is placed along
// the gaze direction, straight ahead while eye tracking is off, and the eye looks at it.
#include "engine/Scene.h"

class EyeRotationSetter : public engine::Component {
  ENGINE_COMPONENT(EyeRotationSetter)
 public:
  engine::Ref<engine::SceneObject> gazePoint;

 protected:
  void onFrame() override;
};
