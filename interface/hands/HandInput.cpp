/*
 * Builds an input action from a control and a hand, and rebuilds it when the hand changes.
 */
#include "interface/hands/HandInput.h"

#include "interface/hands/HandAimDevice.h"

namespace {
engine::InputAction::Type typeOf(HandInput::Control control) {
  return control == HandInput::Control::Pinch ? engine::InputAction::Type::Button : engine::InputAction::Type::Value;
}
// Serves as action name and as the end of the binding path, so "left" or "right" plus this name
// must match a control in HandAimDeviceState, such as leftPinch.
const char* nameOf(HandInput::Control control) {
  switch (control) {
    case HandInput::Control::Pinch: return "Pinch";
    case HandInput::Control::PinchStrength: return "PinchStrength";
    case HandInput::Control::AimFlags: return "AimFlags";
  }
  return "";
}
}  // namespace

std::string HandInput::bindingOf(Control control, hxr::HandType hand) {
  const std::string side = hand == hxr::HandType::HandLeft ? "left" : "right";
  return std::string("<") + HandAimDevice::kLayoutName + ">/" + side + nameOf(control);
}

HandInput::HandInput(Control control, hxr::HandType hand)
    : control_(control),
      hand_(hand),
      action_(std::make_unique<engine::InputAction>(nameOf(control), typeOf(control), bindingOf(control, hand))) {}

void HandInput::setHand(hxr::HandType hand) {
  if (hand == hand_) return;
  // Read before the action is replaced, because enabled() asks the current action. References
  // obtained through action() end with the old one.
  const bool wasEnabled = enabled();
  hand_ = hand;
  action_ = std::make_unique<engine::InputAction>(nameOf(control_), typeOf(control_), bindingOf(control_, hand));
  if (wasEnabled) action_->enable();
}
