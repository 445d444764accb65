#pragma once
// Shows a pinch-ray model on a hand while the headset reports that hand's aim ray as valid, and
// bends it with the pinch strength (blend shape 0, weight 0 to 100).
#include "engine/Scene.h"
#include "interface/hands/HandInput.h"

namespace engine {
class SkinnedMeshRenderer;
}

class RayPoseAnima : public engine::Component {
  ENGINE_COMPONENT(RayPoseAnima)
 public:
  RayPoseAnima() = default;
  RayPoseAnima(const RayPoseAnima& other) : Component(other), aimFlags(other.aimFlags), pinchStrength(other.pinchStrength) {}

  HandInput aimFlags{HandInput::Control::AimFlags};
  HandInput pinchStrength{HandInput::Control::PinchStrength};
  engine::Ref<engine::SkinnedMeshRenderer> model;  // scene

  bool RayValid() const { return rayValid_; }

 protected:
  void onEnabled() override;
  void onFrame() override;
  void onDisabled() override;

 private:
  bool rayValid_ = false;
};
