#pragma once
// A device of the device-input layer: made by the layer from a registered layout, it holds the
// current state record and the one before the last update, and its controls (one per control of
// the layout). A device class binds its typed control properties in finishSetup.
//
// A device that also derives from InputUpdateCallbackReceiver is called before every input update,
// which is where a device fed by polling queues its new state.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/InputControl.h"
#include "engine/input/InputDeviceDescription.h"
#include "engine/input/InputDeviceLayout.h"

namespace engine {

class InputUpdateCallbackReceiver {
 public:
  virtual ~InputUpdateCallbackReceiver() = default;
  virtual void onBeforeInputUpdate() = 0;
};

class InputDevice {
 public:
  InputDevice() = default;
  virtual ~InputDevice() = default;
  InputDevice(const InputDevice&) = delete;
  InputDevice& operator=(const InputDevice&) = delete;

  int deviceId() const { return id_; }
  const std::string& layoutName() const { return layout_->name; }
  const std::string& displayName() const { return layout_->displayName.empty() ? layout_->name : layout_->displayName; }
  const InputDeviceDescription& description() const { return description_; }
  FourCC stateFormat() const { return layout_->format; }
  std::size_t stateSize() const { return state_.size(); }
  // Unscaled seconds since the engine started, as stamped on the last state event applied.
  double lastUpdateTime() const { return lastUpdateTime_; }

  const std::vector<std::unique_ptr<InputControl>>& allControls() const { return controls_; }
  // By name; null when the layout has no such control.
  InputControl* tryGetControl(std::string_view name) const;
  // By name and kind; throws std::logic_error when missing or of another kind (a layout fault).
  template <class T> T& getControl(std::string_view name) const;

  const std::vector<std::uint8_t>& currentState() const { return state_; }
  const std::vector<std::uint8_t>& previousState() const { return previous_; }

 protected:
  // After the layer made the controls: bind typed properties here (call the base first).
  virtual void finishSetup() {}

 private:
  friend class InputSystem;

  int id_ = 0;
  std::shared_ptr<const InputDeviceLayout> layout_;
  InputDeviceDescription description_;
  std::vector<std::unique_ptr<InputControl>> controls_;
  std::vector<std::uint8_t> state_;
  std::vector<std::uint8_t> previous_;
  double lastUpdateTime_ = 0;
};

template <class T>
T& InputDevice::getControl(std::string_view name) const {
  InputControl* control = tryGetControl(name);
  auto* typed = dynamic_cast<T*>(control);
  if (!typed) throw std::logic_error("device " + layoutName() + " has no control " + std::string(name) + " of that kind");
  return *typed;
}

}  // namespace engine
