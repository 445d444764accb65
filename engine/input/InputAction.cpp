/*
 * Reduces the bound controls to one reading per update and raises events from its changes.
 * Enabling and disabling go through InputSystem, while resolve rebuilds the control list from the
 * binding paths. Queries return what the last update stored, so they stay steady between updates.
 */
#include "engine/input/InputAction.h"

#include <cmath>

#include "engine/input/InputSystem.h"

namespace engine {

InputAction::InputAction(std::string name, Type type, std::string binding) : name_(std::move(name)), type_(type) {
  if (!binding.empty()) bindings_.push_back(std::move(binding));
}

InputAction::~InputAction() { disable(); }

void InputAction::addBinding(std::string path) {
  bindings_.push_back(std::move(path));
  if (enabled_) resolve();
}

void InputAction::enable() {
  if (enabled_) return;
  enabled_ = true;
  InputSystem::enableAction(*this);
}

void InputAction::disable() {
  if (!enabled_) return;
  enabled_ = false;
  InputSystem::disableAction(*this);
  // A disabled action reads as idle; a press held across the switch is not reported as released.
  pressed_ = wasPressed_ = false;
  value_ = 0;
  vector_ = {0, 0};
}

void InputAction::resolve() {
  controls_.clear();
  active_ = nullptr;
  for (const auto& path : bindings_) InputSystem::resolveControls(path, controls_);
}

// The stored value stays until the next update, which finds no control, reads zero and raises
// canceled if the action was actuated.
void InputAction::forgetControls() {
  controls_.clear();
  active_ = nullptr;
}

std::int32_t InputAction::readInteger() const {
  // A float can't hold every integer above 2^24: 16777217 would come back as 16777216.
  if (auto* integer = dynamic_cast<IntegerControl*>(active_)) return integer->readValue();
  return static_cast<std::int32_t>(std::lround(value_));
}

void InputAction::update() {
  InputControl* winner = nullptr;
  float best = 0;
  for (InputControl* control : controls_) {
    const float v = control->readFloat();
    // The first control is taken even at zero, and ties keep the earlier one: 0.4, -0.9, 0.9 gives
    // -0.9.
    if (!winner || std::fabs(v) > std::fabs(best)) {
      winner = control;
      best = v;
    }
  }
  active_ = winner;
  const float previousValue = value_;
  const Vector2 previousVector = vector_;
  value_ = winner ? best : 0.0f;
  vector_ = winner ? winner->readVector2() : Vector2{0, 0};
  wasPressed_ = pressed_;
  pressed_ = value_ != 0.0f;

  if (type_ == Type::Button) {
    if (pressed_ && !wasPressed_) performed.invoke(*this);
    if (!pressed_ && wasPressed_) canceled.invoke(*this);
  } else {
    // A changed vector also performs, but only while the float reading is non-zero.
    if (value_ != 0.0f && (value_ != previousValue || !(vector_ == previousVector))) performed.invoke(*this);
    if (value_ == 0.0f && previousValue != 0.0f) canceled.invoke(*this);
  }
}

}  // namespace engine
