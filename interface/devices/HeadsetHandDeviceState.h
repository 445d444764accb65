#pragma once
// The hand device's state record, format "HAND", 28 bytes, little-endian: four one-byte booleans
// (confirm and pinch of each hand), the two pinch strengths, then the two joysticks.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/Math.h"
#include "engine/input/InputDeviceLayout.h"
#include "engine/input/InputStateEvent.h"

struct HeadsetHandDeviceState {
  static constexpr engine::FourCC kFormat{'H', 'A', 'N', 'D'};
  static constexpr std::size_t kSize = 28;

  bool leftConfirm = false;        // 0
  bool rightConfirm = false;       // 1
  bool leftPinch = false;          // 2
  bool rightPinch = false;         // 3
  float rightPinchStrength = 0;    // 4
  float leftPinchStrength = 0;     // 8
  engine::Vector2 leftJoystick{0, 0};   // 12
  engine::Vector2 rightJoystick{0, 0};  // 20

  static std::vector<engine::InputControlLayout> controls() {
    using engine::InputControlKind;
    return {{"leftConfirm", "", InputControlKind::Button, 0, 0},
            {"rightConfirm", "", InputControlKind::Button, 1, 0},
            {"leftPinch", "", InputControlKind::Button, 2, 0},
            {"rightPinch", "", InputControlKind::Button, 3, 0},
            {"rightPinchStrength", "", InputControlKind::Axis, 4, 0},
            {"leftPinchStrength", "", InputControlKind::Axis, 8, 0},
            {"leftJoystick", "leftJoystick", InputControlKind::Vector2, 12, 0},
            {"rightJoystick", "rightJoystick", InputControlKind::Vector2, 20, 0}};
  }

  std::array<std::uint8_t, kSize> toBytes() const {
    std::array<std::uint8_t, kSize> b{};
    b[0] = leftConfirm ? 1 : 0;
    b[1] = rightConfirm ? 1 : 0;
    b[2] = leftPinch ? 1 : 0;
    b[3] = rightPinch ? 1 : 0;
    engine::StateBytes::putFloat(b, 4, rightPinchStrength);
    engine::StateBytes::putFloat(b, 8, leftPinchStrength);
    engine::StateBytes::putFloat(b, 12, leftJoystick.x);
    engine::StateBytes::putFloat(b, 16, leftJoystick.y);
    engine::StateBytes::putFloat(b, 20, rightJoystick.x);
    engine::StateBytes::putFloat(b, 24, rightJoystick.y);
    return b;
  }
};
