/*
 * Turns a transform into a pointing ray and keeps what it meets for others to ask about. While
 * enabled, an interactor sits in its own list and, with UI interaction on, in the IUIInteractor
 * list that the input module walks. onFrame() casts into the 3D scene and stores the hit, while
 * the module calls updateUIModel() in its own pass and keeps the panel result in its model.
 * tryGetHitInfo() reads both stored results and reports the nearer.
 */
#include "engine/xr/XRRayInteractor.h"

#include <algorithm>

#include "engine/canvas/EventSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/xr/XRInteractable.h"
#include "engine/xr/XRUIInputModule.h"

namespace engine {
namespace {

std::vector<XRRayInteractor*>& everyInteractor() {
  static std::vector<XRRayInteractor*> list;
  return list;
}

}  // namespace

XRRayInteractor::XRRayInteractor(const XRRayInteractor& other)
    : Component(other),
      IUIInteractor(other),
      IUIHoverInteractor(other),
      rayOriginTransform(other.rayOriginTransform),
      maxRaycastDistance(other.maxRaycastDistance),
      raycastMask(other.raycastMask),
      enableUIInteraction(other.enableUIInteraction) {
  // A copy builds its own action from the same bindings, since the unique_ptr cannot be shared.
  // Held select, a pending click and the stored hit start afresh.
  if (other.selectAction_) setSelectBindings(other.selectAction_->bindings());
}

const std::vector<XRRayInteractor*>& XRRayInteractor::all() { return everyInteractor(); }

const Transform& XRRayInteractor::origin() const {
  if (SceneObject* o = rayOriginTransform.get()) return o->transform();
  return transform();
}

void XRRayInteractor::getLineOriginAndDirection(Vector3& o, Vector3& d) const {
  o = origin().position();
  d = origin().forward();
}

void XRRayInteractor::setSelectBindings(const std::vector<std::string>& paths) {
  selectAction_ = std::make_unique<InputAction>("select", InputAction::Type::Button);
  for (const auto& p : paths) selectAction_->addBinding(p);
  // An action made while the interactor is disabled stays off until onEnabled() turns it on.
  if (isActiveAndEnabled()) selectAction_->enable();
}

bool XRRayInteractor::isSelectActive() const {
  return selectHeld_ || clickPhase_ == ClickPhase::Press || (selectAction_ && selectAction_->isPressed());
}

void XRRayInteractor::onEnabled() {
  auto& list = everyInteractor();
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
  if (enableUIInteraction) addActive(*this);
  if (selectAction_) selectAction_->enable();
}

void XRRayInteractor::onDisabled() {
  std::erase(everyInteractor(), this);
  removeActive(*this);
  if (selectAction_) selectAction_->disable();
  // An old hit or a half-finished click must not carry over to the next enabling.
  has3DHit_ = false;
  clickPhase_ = ClickPhase::None;
  // The module hears of it in its next pass and ends this pointer's hover there.
  if (XRUIInputModule* module = XRUIInputModule::current()) module->forget(*this);
}

void XRRayInteractor::onDestroyed() {
  // Repeats the removals of onDisabled(); they do nothing when the entries are already gone.
  std::erase(everyInteractor(), this);
  removeActive(*this);
  if (XRUIInputModule* module = XRUIInputModule::current()) module->forget(*this);
}

void XRRayInteractor::onFrame() {
  Vector3 o, d;
  getLineOriginAndDirection(o, d);
  has3DHit_ = Physics::raycast(o, d, hit3D_, maxRaycastDistance, raycastMask);
}

bool XRRayInteractor::tryGetCurrent3DRaycastHit(RaycastHit& hit) const {
  // The collider may have been destroyed since the cast, so the stored hit is checked again at
  // each query.
  if (!has3DHit_ || !hit3D_.collider || !hit3D_.collider->alive()) return false;
  hit = hit3D_;
  return true;
}

bool XRRayInteractor::tryGetCurrentUIRaycastResult(RaycastResult& result) const {
  XRUIInputModule* module = XRUIInputModule::current();
  TrackedDeviceModel model;
  if (!module || !module->getTrackedDeviceModel(*this, model) || !model.currentRaycast.isValid()) return false;
  result = model.currentRaycast;
  return true;
}

bool XRRayInteractor::tryGetHitInfo(Vector3& position, Vector3& normal, int& positionInLine, bool& isValidTarget) const {
  RaycastResult ui;
  RaycastHit hit;
  const bool hasUI = tryGetCurrentUIRaycastResult(ui);
  const bool has3D = tryGetCurrent3DRaycastHit(hit);
  // A tie goes to the panel: with both at 2.0 the UI hit is reported, while a 3D hit at 1.9 would
  // win.
  if (hasUI && (!has3D || ui.distance <= hit.distance)) {
    position = ui.worldPosition;
    normal = ui.worldNormal;
    positionInLine = 0;
    isValidTarget = true;
    return true;
  }
  if (has3D) {
    position = hit.point;
    normal = hit.normal;
    positionInLine = 0;
    isValidTarget = hit.collider->getComponentInParent<XRInteractable>() != nullptr;
    return true;
  }
  return false;
}

void XRRayInteractor::updateUIModel(TrackedDeviceModel& model) {
  Vector3 o, d;
  getLineOriginAndDirection(o, d);
  model.position = o;
  model.orientation = origin().rotation();
  // Select is read before the click phase moves on. After click(), the first call reports true and
  // leaves Release, the second reports false and leaves None, unless select is held or the action
  // is pressed. Each call uses up one step, so an extra call within a pass would cut the click
  // short.
  model.select = isSelectActive();
  if (clickPhase_ == ClickPhase::Press) {
    clickPhase_ = ClickPhase::Release;
  } else if (clickPhase_ == ClickPhase::Release) {
    clickPhase_ = ClickPhase::None;
  }
  model.raycastLayerMask = raycastMask;
  model.maxRaycastDistance = maxRaycastDistance;
  model.raycastPoints[0] = o;
  model.raycastPoints[1] = o + d * maxRaycastDistance;
  model.raycastPointCount = 2;
}

}  // namespace engine
