/*
 * Turns the ray interactor's state into a dot and a two-point line once per frame. The creation
 * step caches the interactor and the line renderer from the same object, and the per-frame step
 * does nothing without the interactor. Hiding also disables the component itself, besides the dot
 * and the line.
 */
#include "interface/pointing/RayHitPoint.h"

#include "engine/physics/Physics.h"
#include "engine/render/LineRenderer.h"
#include "engine/xr/XRRayInteractor.h"
#include "interface/pointing/RenderTargetGraphicRaycaster.h"

namespace uikit {

using namespace engine;

void RayHitPoint::Awake() {
  _rayInteractor = Ref<XRRayInteractor>(getComponent<XRRayInteractor>());
  _lineRender = Ref<LineRenderer>(getComponent<LineRenderer>());
}

void RayHitPoint::SetHide(bool value) {
  if (SceneObject* dot = UIPoint.get()) dot->setActive(!value);
  if (LineRenderer* line = _lineRender.get()) line->setEnabled(!value && !HideRayline);
  setEnabled(!value);
}

void RayHitPoint::Update() {
  // The dot and the line keep their last placement while the position is fixed.
  if (FixPosition) return;
  XRRayInteractor* interactor = _rayInteractor.get();
  if (!interactor) return;

  Vector3 o, d;
  interactor->getLineOriginAndDirection(o, d);
  const float maxDistance = interactor->maxRaycastDistance;
  const Vector3 dn = d.length() > 0.00001f ? d.normalized() : Vector3{0, 0, 0};
  const Vector3 miss = o + d * maxDistance;

  bool valid = false;
  Vector3 point = miss, normal{0, 0, 0};
  RaycastResult ui;
  // For a render-texture panel a failed physics cast counts as a miss; the interactor's own hit is
  // not used instead.
  if (interactor->tryGetCurrentUIRaycastResult(ui) && ui.module &&
      dynamic_cast<ui::RenderTargetGraphicRaycaster*>(ui.module)) {
    RaycastHit hit;
    if (Physics::raycast(o, dn, hit, maxDistance, OverlayLayerMask)) {
      valid = true;
      point = hit.point;
      normal = hit.normal;
    }
  } else {
    Vector3 position, hitNormal;
    int index = 0;
    bool isValidTarget = false;
    if (interactor->tryGetHitInfo(position, hitNormal, index, isValidTarget) && isValidTarget) {
      valid = true;
      point = position;
      normal = hitNormal;
    }
  }

  if (SceneObject* dot = UIPoint.get()) {
    if (dot->activeSelf() != valid) dot->setActive(valid);
    if (valid) {
      dot->transform().setPosition(point);
      // A near-zero normal gives no direction to look along, so the dot then keeps its earlier
      // rotation.
      if (normal.lengthSquared() >= 9.9999994e-11f) dot->transform().setRotation(Quaternion::lookRotation(-normal));
    }
  }

  if (LineRenderer* line = _lineRender.get()) {
    const bool show = !HideRayline && !_hide;
    line->setEnabled(show);
    if (show) {
      line->setPositionCount(2);
      line->setPosition(0, o);
      line->setPosition(1, valid ? point : miss);
    }
  }
}

}  // namespace uikit
