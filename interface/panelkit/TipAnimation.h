#pragma once
// Slides a tip into place and removes it after its lifetime: one sequence of a move of the tip's
// rectangle to (0, 0) and, starting with it, a timer whose end destroys the tip.
#include "engine/Scene.h"
#include "engine/tween/Tween.h"

namespace engine {
class PanelRect;
}

class TipAnimation : public engine::Component {
  ENGINE_COMPONENT(TipAnimation)
 public:
  TipAnimation() = default;
  TipAnimation(const TipAnimation& other)
      : Component(other), animationDuration(other.animationDuration), survivalDuration(other.survivalDuration) {}

  engine::Ref<engine::PanelRect> rect;  // scene; empty: the rectangle on this object
  double animationDuration = 0.3;
  double survivalDuration = 3.0;
  engine::Tween sequence;

 protected:
  void onStart() override;
  void onDisabled() override;
};
