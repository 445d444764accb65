/*
 * Drives an image's alpha from two repeating calls, made by name, that share one period and differ
 * only in their first delay.
 */
#include "interface/panelkit/UIFade.h"

#include "engine/panels/Image.h"
#include "engine/tween/Tween.h"

void UIFade::onStart() {
  engine::Tweens::init();
  invokeRepeating("FadeIn", 0.0, kCycle);
  // With the same period as FadeIn, the 1 s offset holds in each cycle: in at 0, 15, 30 s, out at
  // 1, 16, 31 s.
  invokeRepeating("FadeOut", 1.0, kCycle);
}

void UIFade::onDestroyed() {
  cancelInvoke("FadeIn");
  cancelInvoke("FadeOut");
}

void UIFade::fadeTo(float alpha) {
  // Looked up on first use, so the fades also work when called before onStart.
  if (!uiElement) uiElement = getComponent<engine::Image>();
  if (engine::Image* image = uiElement.get()) engine::Tweens::fade(*image, alpha, fadeDuration);
}

void UIFade::FadeIn() { fadeTo(1.0f); }
void UIFade::FadeOut() { fadeTo(0.0f); }
void UIFade::FadeToTarget() { fadeTo(targetAlpha); }
