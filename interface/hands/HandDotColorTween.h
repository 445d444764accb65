#pragma once
// Drives the material of a fingertip cursor dot: it grows with the pinch strength and plays a short
// pulse when the pinch closes, rising from pressSize to 1 at the pulse's midpoint and falling back,
// never below 0.872, then holding while the pinch stays closed.
//
// The pulse is defined for every setting: a duration of 0 or less is a pulse already at its end,
// and a midpoint of 1 or more one that only rises.
#include "engine/Math.h"
#include "engine/Scene.h"
#include "interface/hands/HandInput.h"

namespace engine {
class Renderer;
}

class HandDotColorTween : public engine::Component {
  ENGINE_COMPONENT(HandDotColorTween)
 public:
  static constexpr float kPulseFloor = 0.872f;

  HandDotColorTween() = default;
  HandDotColorTween(const HandDotColorTween&) = default;

  HandInput pinch{HandInput::Control::Pinch};
  HandInput pinchStrength{HandInput::Control::PinchStrength};
  float pressSize = 0.5f;
  float clickAnimationMidpoint = 0.3f;
  float clickAnimationDuration = 0.1f;
  engine::Color _pressColor{0, 0, 0, 1};
  engine::Color _cursorPressColor{0, 0, 0, 1};
  engine::Color _clickColor{0, 0, 0, 1};
  engine::Color _cursorClickColor{0, 0, 0, 1};
  float _cursorMinPress = 0.7f;
  float _cursorMinClick = 0.0f;
  engine::Ref<engine::Renderer> _dotRender;  // scene; empty: the renderer on this object

  float mappedClickStrength = 0;
  bool clicked = false;
  float clickTime = 0;
  float cursorScale = 0;

  void UpdateNormalColor(float clickStrength);
  void UpdatePressStateColor();
  // The pulse value of this frame (advances the pulse).
  float pulseValue(float midpoint);

 protected:
  void onEnabled() override;
  void onStart() override;
  void onFrame() override;
  void onDisabled() override;
};
