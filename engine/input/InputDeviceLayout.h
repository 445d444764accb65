#pragma once
// How the device-input layer reads a device's state record: the record's format code and size,
// and its controls, each a field at a byte offset. A layout is registered under a name (normally
// the device class's name) with a factory that makes the device object, and optionally a matcher
// that picks the layout for added device descriptions.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/InputDeviceDescription.h"
#include "engine/input/InputStateEvent.h"

namespace engine {

class InputDevice;

enum class InputControlKind {
  Button,   // one bit of a byte: pressed when set
  Axis,     // a 32-bit float
  Integer,  // a signed 32-bit integer
  Vector2,  // two 32-bit floats, x then y
};

struct InputControlLayout {
  std::string name;
  std::string displayName;  // the name when empty
  InputControlKind kind = InputControlKind::Button;
  std::uint32_t offset = 0;
  std::uint8_t bit = 0;  // buttons only

  std::size_t byteWidth() const {
    switch (kind) {
      case InputControlKind::Button: return 1;
      case InputControlKind::Axis:
      case InputControlKind::Integer: return 4;
      case InputControlKind::Vector2: return 8;
    }
    return 0;
  }
};

struct InputDeviceLayout {
  std::string name;
  std::string displayName;
  FourCC format;
  std::size_t stateSize = 0;
  std::vector<InputControlLayout> controls;
  std::function<std::unique_ptr<InputDevice>()> factory;
  std::optional<InputDeviceMatcher> matcher;
};

}  // namespace engine
