#pragma once
// Keeps one head device in the input layer while it exists, as HandSupport does for the hands.
#include "engine/Scene.h"
#include "engine/input/InputDeviceDescription.h"

class HeadSupport : public engine::Component {
  ENGINE_COMPONENT(HeadSupport)
 public:
  static engine::InputDeviceDescription description();

 protected:
  void onStart() override;
  void onDestroyed() override;
};
