#pragma once
// The head device's state record, format "HEAD", 2 bytes: confirm and cancel, one byte each.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/input/InputDeviceLayout.h"
#include "engine/input/InputStateEvent.h"

struct HeadsetHeadDeviceState {
  static constexpr engine::FourCC kFormat{'H', 'E', 'A', 'D'};
  static constexpr std::size_t kSize = 2;

  bool confirm = false;  // 0
  bool cancel = false;   // 1

  static std::vector<engine::InputControlLayout> controls() {
    using engine::InputControlKind;
    return {{"confirm", "", InputControlKind::Button, 0, 0}, {"cancel", "", InputControlKind::Button, 1, 0}};
  }
  std::array<std::uint8_t, kSize> toBytes() const {
    return {static_cast<std::uint8_t>(confirm ? 1 : 0), static_cast<std::uint8_t>(cancel ? 1 : 0)};
  }
};
