#pragma once
// Keeps one hand device in the input layer while it exists: added before its first frame (with the
// layout registered again, now claiming the hand interface by name), removed when destroyed.
#include "engine/Scene.h"
#include "engine/input/InputDeviceDescription.h"

class HandSupport : public engine::Component {
  ENGINE_COMPONENT(HandSupport)
 public:
  static engine::InputDeviceDescription description();

 protected:
  void onStart() override;
  void onDestroyed() override;
};
