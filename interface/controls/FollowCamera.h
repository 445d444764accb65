#pragma once
// Keeps its object at the head camera's position, facing where the camera looks, with the world's
// up axis: turning and tilting the head are followed, rolling it is not.
#include "engine/Scene.h"

class FollowCamera : public engine::Component {
  ENGINE_COMPONENT(FollowCamera)
 public:
  // The head camera's object; when not set, the object named "Main Camera" is taken before the
  // first frame.
  engine::Ref<engine::SceneObject> camera;

 protected:
  void onStart() override;
  void onFrame() override;

 private:
  engine::Ref<engine::SceneObject> camTransform_;
};
