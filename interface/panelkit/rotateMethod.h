#pragma once
// A spinner: turns its object by 1 degree a frame about its own axis (0, 0, -1).
#include "engine/Scene.h"

class rotateMethod : public engine::Component {
  ENGINE_COMPONENT(rotateMethod)
 protected:
  void onFrame() override {
    transform().setLocalRotation(transform().localRotation() *
                                 engine::Quaternion::fromAngleAxis(1.0f, engine::Vector3{0, 0, -1}));
  }
};
