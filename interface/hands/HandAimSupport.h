#pragma once
// Keeps the hand-aim device in the input layer while it exists: added when created (so that the
// hand visuals' actions find it when they are enabled), removed when destroyed.
#include "engine/Scene.h"

class HandAimSupport : public engine::Component {
  ENGINE_COMPONENT(HandAimSupport)
 public:
  HandAimSupport() = default;
  HandAimSupport(const HandAimSupport&) = delete;

 protected:
  void onCreated() override;
  void onDestroyed() override;

 private:
  int deviceId_ = -1;
};
