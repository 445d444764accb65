#pragma once
// A component that runs a callback in each frame's per-frame pass, after the components made
// before it: a test's or a benchmark's own clock inside the scene.
#include <functional>

#include "engine/Component.h"

namespace testing_support {

class EachFrame : public engine::Component {
  ENGINE_COMPONENT(EachFrame)
 public:
  std::function<void()> run;

 protected:
  void onFrame() override {
    if (run) run();
  }
};

}  // namespace testing_support
