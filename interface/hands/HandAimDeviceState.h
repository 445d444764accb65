#pragma once
// The hand-aim device's state record, format "HAIM", 20 bytes, little-endian: each hand's aim
// flags (the bits of HandAimStatus, as a signed 32-bit integer), each hand's pinch strength, then
// one byte per hand for its index-finger pinch.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/input/InputDeviceLayout.h"
#include "engine/input/InputStateEvent.h"

struct HandAimDeviceState {
  static constexpr engine::FourCC kFormat{'H', 'A', 'I', 'M'};
  static constexpr std::size_t kSize = 20;

  std::int32_t leftAimFlags = 0;   // 0
  std::int32_t rightAimFlags = 0;  // 4
  float leftPinchStrength = 0;     // 8
  float rightPinchStrength = 0;    // 12
  bool leftPinch = false;          // 16
  bool rightPinch = false;         // 17

  static std::vector<engine::InputControlLayout> controls() {
    using engine::InputControlKind;
    return {{"leftAimFlags", "", InputControlKind::Integer, 0, 0},
            {"rightAimFlags", "", InputControlKind::Integer, 4, 0},
            {"leftPinchStrength", "", InputControlKind::Axis, 8, 0},
            {"rightPinchStrength", "", InputControlKind::Axis, 12, 0},
            {"leftPinch", "", InputControlKind::Button, 16, 0},
            {"rightPinch", "", InputControlKind::Button, 17, 0}};
  }

  std::array<std::uint8_t, kSize> toBytes() const {
    std::array<std::uint8_t, kSize> b{};
    engine::StateBytes::putUInt32(b, 0, static_cast<std::uint32_t>(leftAimFlags));
    engine::StateBytes::putUInt32(b, 4, static_cast<std::uint32_t>(rightAimFlags));
    engine::StateBytes::putFloat(b, 8, leftPinchStrength);
    engine::StateBytes::putFloat(b, 12, rightPinchStrength);
    b[16] = leftPinch ? 1 : 0;
    b[17] = rightPinch ? 1 : 0;
    return b;
  }
};
