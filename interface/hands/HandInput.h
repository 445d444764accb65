#pragma once
// One input action of the hand visuals, bound to one of a hand's controls on the hand-aim device
// (HandAimDevice): the pinch button (the index finger pinching), the pinch strength (0 open to 1
// closed) or the aim flags (the bits of HandAimStatus). Its owner enables it when the owner is
// enabled and disables it when the owner is disabled; disabled, it reads nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/input/InputAction.h"
#include "platform/HxrTrackingTypes.h"

class HandInput {
 public:
  enum class Control { Pinch, PinchStrength, AimFlags };

  explicit HandInput(Control control, hxr::HandType hand = hxr::HandType::HandRight);
  // A copy has the same binding and starts disabled.
  HandInput(const HandInput& other) : HandInput(other.control_, other.hand_) {}
  HandInput& operator=(const HandInput&) = delete;

  // "<HandAimDevice>/rightPinchStrength"
  static std::string bindingOf(Control control, hxr::HandType hand);
  // Binds the action to the other hand's control (enabled again when it was).
  void setHand(hxr::HandType hand);
  hxr::HandType hand() const { return hand_; }

  void enable() { action_->enable(); }
  void disable() { action_->disable(); }
  bool enabled() const { return action_->enabled(); }

  bool isPressed() const { return action_->isPressed(); }
  float readFloat() const { return action_->readFloat(); }
  std::int32_t readInteger() const { return action_->readInteger(); }
  const engine::InputAction& action() const { return *action_; }

 private:
  Control control_;
  hxr::HandType hand_;
  std::unique_ptr<engine::InputAction> action_;
};
