/*
 * Chooses between two looks for the dot in each frame: open, sized by pinch strength, or pressed,
 * sized by a timed pulse. Both write the same four material values, so switching leaves nothing
 * behind from the other look.
 */
#include "interface/hands/HandDotColorTween.h"

#include <algorithm>

#include "engine/Time.h"
#include "engine/render/Renderer.h"

void HandDotColorTween::onEnabled() {
  pinch.enable();
  pinchStrength.enable();
}

void HandDotColorTween::onDisabled() {
  pinch.disable();
  pinchStrength.disable();
}

void HandDotColorTween::onStart() {
  if (!_dotRender) _dotRender = getComponent<engine::Renderer>();
}

void HandDotColorTween::onFrame() {
  if (pinch.isPressed())
    UpdatePressStateColor();
  else
    UpdateNormalColor(pinchStrength.readFloat());
}

void HandDotColorTween::UpdateNormalColor(float clickStrength) {
  // Opening the pinch arms the pulse again for the next press.
  clicked = false;
  const float open = 1.0f - clickStrength;
  // Rises fast at first and levels off near a full pinch: with pressSize 0.5, a strength of 0.5
  // gives (1 - 0.25) * 0.5 = 0.375.
  mappedClickStrength = (1.0f - open * open) * pressSize;
  engine::Renderer* renderer = _dotRender.get();
  if (!renderer) return;
  auto& m = renderer->material();
  m.setFloat("_ClickStrength", mappedClickStrength);
  m.setColor("_OutColor", _pressColor);
  m.setColor("_InnerColor", _cursorPressColor);
  m.setFloat("_MinClose", _cursorMinPress);
}

void HandDotColorTween::UpdatePressStateColor() {
  // Taken before the renderer check, so the pulse's clock runs on even when there is nothing to
  // draw.
  const float value = pulseValue(clickAnimationMidpoint);
  engine::Renderer* renderer = _dotRender.get();
  if (!renderer) return;
  auto& m = renderer->material();
  m.setFloat("_ClickStrength", value);
  m.setColor("_OutColor", _clickColor);
  m.setColor("_InnerColor", _cursorClickColor);
  m.setFloat("_MinClose", _cursorMinClick);
}

float HandDotColorTween::pulseValue(float midpoint) {
  float v = cursorScale;
  if (!clicked) {
    clickTime += static_cast<float>(engine::Time::delta());
    const float a = clickAnimationDuration > 0 ? std::min(clickTime / clickAnimationDuration, 1.0f) : 1.0f;
    float f = 1.0f;
    // With the defaults (midpoint 0.3, duration 0.1, pressSize 0.5), 0.03 s is the peak with value
    // 1. At 0.065 s a is 0.65, f is 0.5 and v is 0.75, which the floor lifts to 0.872.
    if (a < midpoint)
      f = a / midpoint;  // midpoint > a >= 0 here
    else if (midpoint < 1.0f)
      f = 1.0f - (a - midpoint) / (1.0f - midpoint);
    v = pressSize + f * (1.0f - pressSize);
    cursorScale = v;
    if (clickTime >= clickAnimationDuration) {
      clickTime = 0;
      clicked = true;
    }
  }
  if (v < kPulseFloor) {
    cursorScale = kPulseFloor;
    return kPulseFloor;
  }
  return v;
}
