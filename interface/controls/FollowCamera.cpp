#include "interface/controls/FollowCamera.h"

void FollowCamera::onStart() { camTransform_ = camera ? camera.get() : object().scene().find("Main Camera"); }

void FollowCamera::onFrame() {
  engine::SceneObject* cam = camTransform_.get();
  if (!cam) return;
  transform().setPositionAndRotation(cam->transform().position(),
                                     engine::Quaternion::lookRotation(cam->transform().forward(), engine::Vector3::up()));
}
