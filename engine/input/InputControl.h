#pragma once
// One control of a device: a field of the device's state record, decoded on read. Reads look at
// the device's current state (as of the last input update) and, for edges, at the state before it.
// The typed controls below are what devices bind their control properties to.
#include <cstdint>
#include <string>

#include "engine/Math.h"
#include "engine/input/InputDeviceLayout.h"

namespace engine {

class InputDevice;

class InputControl {
 public:
  InputControl(InputDevice& device, const InputControlLayout& layout) : device_(&device), layout_(layout) {}
  virtual ~InputControl() = default;
  InputControl(const InputControl&) = delete;
  InputControl& operator=(const InputControl&) = delete;

  InputDevice& device() const { return *device_; }
  const std::string& name() const { return layout_.name; }
  const std::string& displayName() const { return layout_.displayName.empty() ? layout_.name : layout_.displayName; }
  InputControlKind kind() const { return layout_.kind; }
  const InputControlLayout& layout() const { return layout_; }
  // "<HeadsetHandDevice>/rightPinch"
  std::string path() const;

  // Every kind read as a float: a button 0 or 1, an integer its value, a 2D vector its length.
  float readFloat() const { return readFloatFrom(false); }
  float readPreviousFloat() const { return readFloatFrom(true); }
  // The 2D value: a 2D vector as stored, any other kind (its float, 0).
  Vector2 readVector2() const { return readVector2From(false); }
  // Actuated: a button pressed, any other kind not zero.
  bool actuated() const { return readFloat() != 0.0f; }

 protected:
  float readFloatFrom(bool previous) const;
  Vector2 readVector2From(bool previous) const;
  bool bitFrom(bool previous) const;
  std::int32_t intFrom(bool previous) const;

 private:
  InputDevice* device_;
  InputControlLayout layout_;
};

class ButtonControl : public InputControl {
 public:
  using InputControl::InputControl;
  bool isPressed() const { return bitFrom(false); }
  bool wasPressedThisFrame() const { return bitFrom(false) && !bitFrom(true); }
  bool wasReleasedThisFrame() const { return !bitFrom(false) && bitFrom(true); }
  float readValue() const { return isPressed() ? 1.0f : 0.0f; }
};

class AxisControl : public InputControl {
 public:
  using InputControl::InputControl;
  float readValue() const { return readFloat(); }
};

class IntegerControl : public InputControl {
 public:
  using InputControl::InputControl;
  std::int32_t readValue() const { return intFrom(false); }
};

class Vector2Control : public InputControl {
 public:
  using InputControl::InputControl;
  Vector2 readValue() const { return readVector2(); }
};

}  // namespace engine
