/*
 * Asks the interactor on the same object for its nearest hit and picks the line's colour gradient
 * from the answer.
 */
#include "engine/xr/XRInteractorLineVisual.h"

#include "engine/render/LineRenderer.h"
#include "engine/xr/XRRayInteractor.h"

namespace engine {

void XRInteractorLineVisual::onAfterFrame() {
  auto* interactor = getComponent<XRRayInteractor>();
  auto* line = getComponent<LineRenderer>();
  // Both components are looked up on each call, so either may be added or removed later.
  if (!interactor || !line) return;
  Vector3 position, normal;
  int index = 0;
  bool valid = false;
  if (!interactor->tryGetHitInfo(position, normal, index, valid)) {
    line->colorGradient = invalidColorGradient;
  } else {
    line->colorGradient = valid ? validColorGradient : blockedColorGradient;
  }
}

}  // namespace engine
