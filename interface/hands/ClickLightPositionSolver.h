#pragma once
// Feeds the hand's material the point between thumb tip and index finger where a pinch closes
// ("_ClickPosition") and how strongly ("_PressIntensity": 1 while pinched, else the strength).
#include "engine/Math.h"
#include "engine/Scene.h"
#include "interface/hands/HandInput.h"

namespace engine {
class Renderer;
}

class ClickLightPositionSolver : public engine::Component {
  ENGINE_COMPONENT(ClickLightPositionSolver)
 public:
  ClickLightPositionSolver() = default;
  ClickLightPositionSolver(const ClickLightPositionSolver& other)
      : Component(other), pinch(other.pinch), pinchStrength(other.pinchStrength) {}

  engine::Ref<engine::SceneObject> thumb_null, index_null, index_3, index_2;  // scene
  HandInput pinch{HandInput::Control::Pinch};
  HandInput pinchStrength{HandInput::Control::PinchStrength};

  engine::Vector3 tpoint0{0, 0, 0}, tpoint1{0, 0, 0};
  float t0 = 0, t1 = 0;
  engine::Vector3 clickPosition{0, 0, 0};
  engine::Vector4 postionToShader{0, 0, 0, 1};

  // The distance from a point to the segment a-b, and the segment's nearest point.
  static float DistancePointLine(const engine::Vector3& point, const engine::Vector3& lineStart,
                                 const engine::Vector3& lineEnd, engine::Vector3& projectPoint);

 protected:
  void onEnabled() override;
  void onStart() override;
  void onFrame() override;
  void onDisabled() override;

 private:
  engine::Ref<engine::Renderer> renderer_;
};
