/*
 * Gives each active interactor a pointer of its own and, in process(), turns its ray into hover
 * events and clicks on controls. A pass fills the pointer's model from the interactor, raycasts
 * through the event system and stores the front result in the model. It then compares target and
 * select with the previous pass to find what changed. Interactors can read that model back between
 * passes. Handlers may disable an interactor in the middle of a pass, so forget() then only marks
 * the pointer and process() erases it at the end.
 */
#include "engine/xr/XRUIInputModule.h"

#include <algorithm>

#include "engine/canvas/BaseRaycaster.h"
#include "engine/canvas/EventSystem.h"
#include "engine/panels/Button.h"
#include "engine/panels/Toggle.h"
#include "engine/render/Camera.h"

namespace engine {
namespace {

// The control a click on `target` reaches: the nearest button or toggle at or above it.
Selectable* clickHandlerOf(SceneObject* target) {
  for (SceneObject* o = target; o; o = o->transform().parent() ? &o->transform().parent()->object() : nullptr) {
    if (Button* b = o->getComponent<Button>()) return b;
    if (Toggle* t = o->getComponent<Toggle>()) return t;
  }
  return nullptr;
}

// A click as the user's own action: a button is pressed, a toggle switched over; both only when
// they take user actions.
void click(Selectable& control) {
  if (auto* button = dynamic_cast<Button*>(&control)) {
    button->press();
  } else if (auto* toggle = dynamic_cast<Toggle*>(&control)) {
    toggle->userSet(!toggle->isOn());
  }
}

}  // namespace

XRUIInputModule::XRUIInputModule() {
  pointers_.reserve(16);
  results_.reserve(64);
}

XRUIInputModule* XRUIInputModule::current() {
  EventSystem* system = EventSystem::current();
  return system ? dynamic_cast<XRUIInputModule*>(system->currentInputModule()) : nullptr;
}

bool XRUIInputModule::getTrackedDeviceModel(const IUIInteractor& interactor, TrackedDeviceModel& model) const {
  for (const Pointer& p : pointers_)
    if (p.interactor == &interactor && p.life) {
      model = p.model;
      return true;
    }
  return false;
}

const TrackedDeviceEventData* XRUIInputModule::eventData(const IUIInteractor& interactor) const {
  for (const Pointer& p : pointers_)
    if (p.interactor == &interactor && p.life) return &p.data;
  return nullptr;
}

// Forgotten pointers are passed over, so an interactor enabled again within the same pass gets a
// fresh pointer with a new id and no press state.
XRUIInputModule::Pointer& XRUIInputModule::pointerFor(IUIInteractor& interactor) {
  for (Pointer& p : pointers_)
    if (p.interactor == &interactor && !p.forgotten) return p;
  Pointer& p = pointers_.emplace_back();
  p.interactor = &interactor;
  // The raw interactor pointer cannot show that its object is gone; this reference can, and the
  // queries check it before answering.
  p.life = Ref<Component>(dynamic_cast<Component*>(&interactor));
  p.model.pointerId = nextPointerId_++;
  p.data.pointerId = p.model.pointerId;
  return p;
}

void XRUIInputModule::endHover(Pointer& p) {
  if (!p.data.pointerEnter) return;
  UIHoverEventArgs args{dynamic_cast<IUIHoverInteractor*>(p.interactor), p.data.pointerEnter};
  // Cleared before the event is raised, so a handler that leads back here finds no hover and the
  // exit is heard once; args still holds the element.
  p.data.pointerEnter.reset();
  if (p.life && args.interactorObject) args.interactorObject->uiHoverExited.invoke(args);
}

void XRUIInputModule::forget(IUIInteractor& interactor) {
  auto it = std::find_if(pointers_.begin(), pointers_.end(), [&](const Pointer& p) { return p.interactor == &interactor; });
  if (it == pointers_.end()) return;
  endHover(*it);
  if (processing_) {
    // The running pass still holds a reference into the vector, and erasing now would shift the
    // elements under it.
    it->forgotten = true;
  } else {
    pointers_.erase(it);
  }
}

void XRUIInputModule::process() {
  // Pointers of interactors that went away without saying so are dropped first.
  std::erase_if(pointers_, [](const Pointer& p) { return !p.life; });
  processing_ = true;
  const auto& interactors = IUIInteractor::active();
  // Goes by index because handlers run during the pass may change this list, which would
  // invalidate iterators.
  for (std::size_t i = 0; i < interactors.size(); ++i) {
    Pointer& p = pointerFor(*interactors[i]);
    if (!p.forgotten) processPointer(p);
  }
  processing_ = false;
  std::erase_if(pointers_, [](const Pointer& p) { return p.forgotten; });
}

void XRUIInputModule::processPointer(Pointer& p) {
  EventSystem* system = EventSystem::current();
  if (!system) return;
  p.interactor->updateUIModel(p.model);
  TrackedDeviceEventData& data = p.data;
  data.currentInputModule = this;
  data.interactor = p.interactor;
  data.layerMask = p.model.raycastLayerMask;
  data.rayPointCount = p.model.raycastPointCount;
  data.rayPoints = p.model.raycastPoints;
  data.rayHitIndex = 0;

  system->raycastAll(data, results_);
  if (results_.empty()) {
    data.pointerCurrentRaycast.clear();
  } else {
    data.pointerCurrentRaycast = results_.front();
    // Raycasters that place the pointer themselves have already done so; the rest report the
    // screen position of their hit.
    if (!(data.position == results_.front().screenPosition)) {
      data.delta = results_.front().screenPosition - data.position;
      data.position = results_.front().screenPosition;
    }
  }
  results_.clear();
  p.model.currentRaycast = data.pointerCurrentRaycast;
  p.model.currentRaycastEndpointIndex = data.rayHitIndex;

  // Hover.
  SceneObject* target = data.pointerCurrentRaycast.gameObject.get();
  if (target != data.pointerEnter.get()) {
    // Moving from one element straight to another raises the exit for the old one before the entry
    // for the new.
    endHover(p);
    if (target) {
      data.pointerEnter = Ref<SceneObject>(target);
      if (auto* hover = dynamic_cast<IUIHoverInteractor*>(p.interactor))
        hover->uiHoverEntered.invoke(UIHoverEventArgs{hover, data.pointerEnter});
    }
  }

  // Press and click.
  const bool select = p.model.select;
  // Only the change to selected counts as a press: sliding onto a button with select already held
  // does not press it. A press with no control under it leaves pointerPress empty, so its release
  // clicks nothing.
  if (select && !p.lastSelect) {
    Selectable* control = clickHandlerOf(target);
    data.pointerPress = control ? Ref<SceneObject>(&control->object()) : Ref<SceneObject>();
    data.pressPosition = data.position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;
    BaseRaycaster* module = data.pointerCurrentRaycast.module;
    data.pressEventCamera = Ref<Camera>(module ? module->eventCamera() : nullptr);
    data.eligibleForClick = true;
    data.dragging = false;
  } else if (select && p.lastSelect) {
    const float threshold = static_cast<float>(system->pixelDragThreshold);
    // Squared lengths are compared, which avoids a root: with a threshold of 10, a move of (6, 8)
    // gives 100 and starts the drag. Once set, the flag stays until release.
    if (!data.dragging && (data.position - data.pressPosition).lengthSquared() >= threshold * threshold) data.dragging = true;
  } else if (!select && p.lastSelect) {
    SceneObject* pressed = data.pointerPress.get();
    Selectable* over = clickHandlerOf(target);
    // The release must reach the same control as the press. Pressing on one child of a button and
    // releasing on another still counts, since both lead up to that button.
    if (pressed && data.eligibleForClick && over && &over->object() == pressed) click(*over);
    data.pointerPress.reset();
    data.pressEventCamera.reset();
    data.eligibleForClick = false;
    data.dragging = false;
  }
  p.lastSelect = select;
}

}  // namespace engine
