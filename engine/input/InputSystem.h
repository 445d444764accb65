#pragma once
// The device-input layer: registered layouts, the devices made from them, the queue of state
// events and the input update that the frame loop runs once per frame, after the platform events
// and before the first-frame and per-frame calls (Engine.h).
//
// One input update, in this order:
//   1. every device's current state becomes its previous state (for the edges of this frame);
//   2. devices that asked for it are called before the update (they queue their new state);
//   3. the queued state events are applied in queueing order; an event whose format code or size
//      does not fit its device's layout is dropped, as is one for a device removed meanwhile;
//   4. every enabled action reads its bound controls and raises its events.
// Main thread only. Layouts outlive engines (they are registered at start-up); devices and queued
// events are dropped when an engine is made, so each engine starts without devices.
//
// After warm-up an update allocates nothing: the queue and the lists keep their capacity.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/InputDevice.h"
#include "engine/input/InputDeviceDescription.h"
#include "engine/input/InputDeviceLayout.h"
#include "engine/input/InputStateEvent.h"

namespace engine {

class InputAction;

class InputSystem {
 public:
  // Registers (or replaces) the layout named `name` for device class T, whose state record type
  // T::State offers kFormat, kSize and controls().
  template <class T>
  static void registerLayout(std::string name, std::optional<InputDeviceMatcher> matcher = std::nullopt);
  static void registerLayout(InputDeviceLayout layout);
  static const InputDeviceLayout* findLayout(std::string_view name);

  // Makes a device for the description through the best-matching layout (the most conditions met;
  // of equals the last registered). Null, with a warning, when no layout matches.
  static InputDevice* addDevice(const InputDeviceDescription& description);
  // Makes a device of the named layout directly.
  static InputDevice* addDevice(std::string_view layoutName, const InputDeviceDescription& description = {});
  static void removeDevice(InputDevice& device);
  static const std::vector<std::unique_ptr<InputDevice>>& devices();
  static InputDevice* findDevice(int deviceId);

  // Copies the record into the queue, stamped with the engine's time now. False (and nothing
  // queued) when the record is larger than an event holds.
  static bool queueStateEvent(InputDevice& device, FourCC format, std::span<const std::uint8_t> state);
  template <class State>
  static bool queueStateEvent(InputDevice& device, const State& state) {
    const auto bytes = state.toBytes();
    return queueStateEvent(device, State::kFormat, std::span<const std::uint8_t>(bytes.data(), bytes.size()));
  }
  static std::size_t queuedEventCount();
  // Events dropped because their format or size did not fit the device.
  static std::size_t droppedEventCount();

  static void update();
  // Drops every device and queued event (a new engine); layouts stay.
  static void resetDevices();

  // Action side: enabled actions take part in updates and hear of devices coming and going.
  static void enableAction(InputAction& action);
  static void disableAction(InputAction& action);
  // Every control of every device that the control path names.
  static void resolveControls(std::string_view path, std::vector<InputControl*>& into);

 private:
  static void setUp(InputDevice& device, std::shared_ptr<const InputDeviceLayout> layout,
                    const InputDeviceDescription& description);
  static InputDevice* adopt(std::unique_ptr<InputDevice> device, std::shared_ptr<const InputDeviceLayout> layout,
                            const InputDeviceDescription& description);
  static void devicesChanged();
};

template <class T>
void InputSystem::registerLayout(std::string name, std::optional<InputDeviceMatcher> matcher) {
  InputDeviceLayout layout;
  layout.name = std::move(name);
  layout.displayName = T::kDisplayName;
  layout.format = T::State::kFormat;
  layout.stateSize = T::State::kSize;
  layout.controls = T::State::controls();
  layout.factory = [] { return std::unique_ptr<InputDevice>(new T()); };
  layout.matcher = std::move(matcher);
  registerLayout(std::move(layout));
}

}  // namespace engine
