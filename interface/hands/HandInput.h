#pragma once
// The hand inputs that the hand visuals read, from one hand's aim state on the headset: the pinch
// button (the index finger pinching), the pinch strength (0 open to 1 closed) and the aim flags
// (the bits of HandAimStatus). Like an input action it reads nothing while disabled: its owner
// enables it when the owner is enabled and disables it when the owner is disabled.
#include <cstdint>

#include "platform/HxrTrackingTypes.h"

class HandInput {
 public:
  explicit HandInput(hxr::HandType hand = hxr::HandType::HandRight) : hand_(hand) {}

  hxr::HandType hand() const { return hand_; }
  void setHand(hxr::HandType hand) { hand_ = hand; }

  void enable() { enabled_ = true; }
  void disable() { enabled_ = false; }
  bool enabled() const { return enabled_; }

  bool pinchPressed() const;
  float pinchStrength() const;
  std::int32_t aimFlags() const;

 private:
  bool read(hxr::HandAimState& state) const;
  hxr::HandType hand_;
  bool enabled_ = false;
};
