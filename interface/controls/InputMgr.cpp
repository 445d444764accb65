#include "interface/controls/InputMgr.h"

bool InputMgr::TryGetLeftCurrent3DRaycastHit(engine::RaycastHit& hit) const {
  const engine::XRRayInteractor* ray = GetLeftRayInteractor();
  return ray && ray->tryGetCurrent3DRaycastHit(hit);
}
bool InputMgr::TryGetRightCurrent3DRaycastHit(engine::RaycastHit& hit) const {
  const engine::XRRayInteractor* ray = GetRightRayInteractor();
  return ray && ray->tryGetCurrent3DRaycastHit(hit);
}
bool InputMgr::TryGetLeftCurrentUIRaycastResult(engine::RaycastResult& result) const {
  const engine::XRRayInteractor* ray = GetLeftRayInteractor();
  return ray && ray->tryGetCurrentUIRaycastResult(result);
}
bool InputMgr::TryGetRightCurrentUIRaycastResult(engine::RaycastResult& result) const {
  const engine::XRRayInteractor* ray = GetRightRayInteractor();
  return ray && ray->tryGetCurrentUIRaycastResult(result);
}

InputMgr* InputMgr::instance_ = nullptr;

void InputMgr::onCreated() {
  if (instance_ && instance_->alive() && instance_ != this) {
    object().scene().destroy(object());
    return;
  }
  instance_ = this;
  object().scene().keepAcrossReload(object());
}

void InputMgr::onDestroyed() {
  if (instance_ == this) instance_ = nullptr;
}

bool InputMgr::deviceValid(XrNode node) const {
  const auto& handle = node == XrNode::LeftHand ? leftHandController_ : rightHandController_;
  engine::Vector2 axis{0, 0};
  return handle && handle->TryGetFeatureValue(XrFeature::Primary2DAxis, axis);
}

std::optional<bool> InputMgr::storedPressed(XrNode node, XrFeature usage) const {
  auto it = stateDic_.find({node, usage});
  if (it == stateDic_.end()) return std::nullopt;
  return it->second;
}

void InputMgr::acquireDevices() {
  // A handle that went invalid (controller off or gone) is taken again from its node.
  if (!deviceValid(XrNode::LeftHand)) leftHandController_ = XrInputDevice::AtNode(XrNode::LeftHand);
  if (!deviceValid(XrNode::RightHand)) rightHandController_ = XrInputDevice::AtNode(XrNode::RightHand);
  headController_ = true;
}

void InputMgr::onFrame() {
  if (deviceValid(XrNode::LeftHand))
    dispatchHand(XrNode::LeftHand);
  else
    acquireDevices();
  if (!deviceValid(XrNode::RightHand)) {
    acquireDevices();
    return;
  }
  dispatchHand(XrNode::RightHand);
}

void InputMgr::dispatchHand(XrNode node) {
  const bool left = node == XrNode::LeftHand;
  const XrInputDevice& device = left ? *leftHandController_ : *rightHandController_;
  const Button buttons[] = {
      left ? Button{XrFeature::Trigger, &onLeftTriggerDown, &onLeftTriggerUp, &onLeftTriggerHeld}
           : Button{XrFeature::Trigger, &onRightTriggerDown, &onRightTriggerUp, &onRightTriggerHeld},
      left ? Button{XrFeature::Grip, &onLeftGripDown, &onLeftGripUp, &onLeftGripHeld}
           : Button{XrFeature::Grip, &onRightGripDown, &onRightGripUp, &onRightGripHeld},
      left ? Button{XrFeature::PrimaryButton, &onLeftAXButtonDown, &onLeftAXButtonUp, &onLeftAXButtonHeld}
           : Button{XrFeature::PrimaryButton, &onRightAXButtonDown, &onRightAXButtonUp, &onRightAXButtonHeld},
      left ? Button{XrFeature::SecondaryButton, &onLeftBYButtonDown, &onLeftBYButtonUp, &onLeftBYButtonHeld}
           : Button{XrFeature::SecondaryButton, &onRightBYButtonDown, &onRightBYButtonUp, &onRightBYButtonHeld},
      left ? Button{XrFeature::Primary2DAxisClick, &onLeftJoyStickDown, &onLeftJoyStickUp, &onLeftJoyStickHeld}
           : Button{XrFeature::Primary2DAxisClick, &onRightJoyStickDown, &onRightJoyStickUp, &onRightJoyStickHeld},
      left ? Button{XrFeature::MenuButton, &onLeftAppButtonDown, &onLeftAppButtonUp, &onLeftAppButtonHeld}
           : Button{XrFeature::MenuButton, &onRightAppButtonDown, &onRightAppButtonUp, &onRightAppButtonHeld},
  };
  for (const Button& b : buttons) dispatchButton(device, b);
  engine::Vector2 axis{0, 0};
  auto& move = left ? onLeftJoyStickMove : onRightJoyStickMove;
  if (device.TryGetFeatureValue(XrFeature::Primary2DAxis, axis) && move.listenerCount() > 0) move.invoke(axis);
}

bool InputMgr::readButton(const XrInputDevice& device, XrFeature usage, bool& pressed) {
  if (!device.TryGetFeatureValue(usage, pressed)) return false;
  if (!pressed && (usage == XrFeature::Trigger || usage == XrFeature::Grip)) {
    float value = 0;
    if (device.TryGetFeatureValue(usage, value)) pressed = value >= kAnalogPressPoint;
  }
  return true;
}

void InputMgr::dispatchButton(const XrInputDevice& device, const Button& button) {
  const auto key = std::make_pair(device.node(), button.usage);
  auto it = stateDic_.try_emplace(key, false).first;
  bool pressed = false;
  if (!readButton(device, button.usage, pressed)) return;
  const auto raise = [](const engine::Event<>* e) {
    if (e->listenerCount() > 0) e->invoke();
  };
  if (pressed && !it->second) {
    it->second = true;
    raise(button.down);
  } else if (pressed) {
    raise(button.held);
  } else if (it->second) {
    it->second = false;
    raise(button.up);
  }
}
