#pragma once
// Makes an image blink on a fixed 15 s cycle: fade in from 0 s, fade out from 1 s, each taking
// fadeDuration (1 s by default), so the image rises, falls and stays clear for the rest.
#include "engine/Scene.h"

namespace engine {
class Image;
}

class UIFade : public engine::Component {
  ENGINE_COMPONENT(UIFade)
 public:
  static constexpr double kCycle = 15.0;

  engine::Ref<engine::Image> uiElement;  // scene; empty: the image on this object
  double fadeDuration = 1.0;
  float targetAlpha = 1.0f;  // scene

  void FadeIn();
  void FadeOut();
  void FadeToTarget();

  static void describe(engine::OperationTable<UIFade>& ops) {
    ops.add("FadeIn", &UIFade::FadeIn).add("FadeOut", &UIFade::FadeOut).add("FadeToTarget", &UIFade::FadeToTarget);
  }

 protected:
  void onStart() override;
  void onDestroyed() override;

 private:
  void fadeTo(float alpha);
};
