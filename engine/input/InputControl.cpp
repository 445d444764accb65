/*
 * Decodes a control's value from the device's state bytes on each read and keeps no value of its
 * own. The `previous` flag picks the record from before the last update, so edge checks share the
 * same decoding. Offsets are not checked here; registerLayout rejects fields that reach past the
 * record.
 */
#include "engine/input/InputControl.h"

#include "engine/input/InputDevice.h"
#include "engine/input/InputStateEvent.h"

namespace engine {

std::string InputControl::path() const { return "<" + device_->layoutName() + ">/" + layout_.name; }

bool InputControl::bitFrom(bool previous) const {
  const auto& bytes = previous ? device_->previousState() : device_->currentState();
  // With bit 2, a byte of 0x05 shifts down to 1 and reads as pressed.
  return (bytes[layout_.offset] >> layout_.bit) & 1u;
}

std::int32_t InputControl::intFrom(bool previous) const {
  const auto& bytes = previous ? device_->previousState() : device_->currentState();
  return static_cast<std::int32_t>(StateBytes::getUInt32(bytes, layout_.offset));
}

float InputControl::readFloatFrom(bool previous) const {
  const auto& bytes = previous ? device_->previousState() : device_->currentState();
  switch (layout_.kind) {
    case InputControlKind::Button: return bitFrom(previous) ? 1.0f : 0.0f;
    case InputControlKind::Axis: return StateBytes::getFloat(bytes, layout_.offset);
    case InputControlKind::Integer: return static_cast<float>(intFrom(previous));
    case InputControlKind::Vector2: return readVector2From(previous).length();
  }
  return 0.0f;
}

Vector2 InputControl::readVector2From(bool previous) const {
  // readFloatFrom calls back here for vectors only, so the two functions cannot loop.
  if (layout_.kind != InputControlKind::Vector2) return {readFloatFrom(previous), 0.0f};
  const auto& bytes = previous ? device_->previousState() : device_->currentState();
  return {StateBytes::getFloat(bytes, layout_.offset), StateBytes::getFloat(bytes, layout_.offset + 4)};
}

}  // namespace engine
