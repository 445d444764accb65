#pragma once
// Drives every tween once per frame, on an object of its own ("Tween_Runner") made on first use
// and kept across scene reloads. When it is destroyed (the engine ends) every tween goes with it.
#include "engine/Scene.h"

namespace engine {

class TweenRunner : public Component {
  ENGINE_COMPONENT(TweenRunner)
 public:
  TweenRunner() = default;
  TweenRunner(const TweenRunner&) = delete;

  static TweenRunner* instance() { return instance_; }
  // The runner of the current engine's scene, made when missing.
  static TweenRunner& ensure();

 protected:
  void onCreated() override;
  void onFrame() override;
  void onDestroyed() override;

 private:
  static TweenRunner* instance_;
};

}  // namespace engine
