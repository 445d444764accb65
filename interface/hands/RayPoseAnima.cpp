/*
 * Switches the ray model on and off by one bit of the aim flags and writes its blend weight while
 * it is shown.
 */
#include "interface/hands/RayPoseAnima.h"

#include "engine/render/SkinnedMeshRenderer.h"

void RayPoseAnima::onEnabled() {
  aimFlags.enable();
  pinchStrength.enable();
}

void RayPoseAnima::onDisabled() {
  aimFlags.disable();
  pinchStrength.disable();
}

void RayPoseAnima::onFrame() {
  engine::SkinnedMeshRenderer* renderer = model.get();
  if (!renderer) return;
  rayValid_ = (aimFlags.readInteger() & hxr::AimRayValid) != 0;
  if (rayValid_) {
    renderer->object().setActive(true);
    // A strength of 0.25 gives weight 25.
    renderer->setBlendShapeWeight(0, pinchStrength.readFloat() * 100.0f);
  } else {
    renderer->object().setActive(false);
  }
}
