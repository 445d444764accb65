/*
 * Keeps the registered layouts, live devices, queued state events and enabled actions in one State
 * object that the InputSystem calls share. A layout becomes a device through addDevice, adopt and
 * setUp. Records travel from queueStateEvent through the queue to update, which copies them into
 * the device before the actions read. Since resolveControls hands out raw control pointers, a
 * change to the device list goes through devicesChanged, which has the enabled actions resolve
 * again.
 */
#include "engine/input/InputSystem.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/input/InputAction.h"

namespace engine {
namespace {

struct State {
  std::vector<std::shared_ptr<const InputDeviceLayout>> layouts;
  std::vector<std::unique_ptr<InputDevice>> devices;
  // Devices removed during an update live until its end, so that no step reads a freed device.
  std::vector<std::unique_ptr<InputDevice>> removedDuringUpdate;
  std::vector<InputStateEvent> queue;
  std::vector<InputAction*> actions;
  std::size_t dropped = 0;
  // Counts on through removals and resetDevices, so an event queued for a removed device finds no
  // device rather than a newer one with the same id.
  int nextDeviceId = 1;
  bool updating = false;

  State() {
    queue.reserve(64);
    actions.reserve(32);
  }
};

State& state() {
  static State s;
  return s;
}

// Unscaled seconds since the engine started, as of this frame: exact on the test driver.
double now() { return Engine::exists() ? Engine::current().time().unscaledTime : 0.0; }

// "<Layout>/control" or "*/control": the layout part (empty for any) and the control name.
bool splitPath(std::string_view path, std::string_view& layout, std::string_view& control) {
  const auto slash = path.find('/');
  if (slash == std::string_view::npos) return false;
  std::string_view head = path.substr(0, slash);
  control = path.substr(slash + 1);
  if (head == "*") {
    layout = {};
  } else if (head.size() >= 2 && head.front() == '<' && head.back() == '>') {
    // Drops the brackets: "<HeadsetHandDevice>" has 19 characters, so 17 are kept from index 1.
    // The size test comes before front() because that call is undefined on an empty head, as in
    // "/x".
    layout = head.substr(1, head.size() - 2);
  } else {
    return false;
  }
  return !control.empty();
}

// The class made must fit the kind, because getControl finds a typed control by dynamic_cast.
std::unique_ptr<InputControl> makeControl(InputDevice& device, const InputControlLayout& layout) {
  switch (layout.kind) {
    case InputControlKind::Button: return std::make_unique<ButtonControl>(device, layout);
    case InputControlKind::Axis: return std::make_unique<AxisControl>(device, layout);
    case InputControlKind::Integer: return std::make_unique<IntegerControl>(device, layout);
    case InputControlKind::Vector2: return std::make_unique<Vector2Control>(device, layout);
  }
  return nullptr;
}

}  // namespace

void InputSystem::registerLayout(InputDeviceLayout layout) {
  // Controls read their bytes relying on this check: a Vector2 at offset 12 needs 12 + 8 = 20
  // bytes, so a 16-byte state throws. Nothing is stored yet, so a failed call leaves an earlier
  // layout of that name in place.
  for (const auto& control : layout.controls)
    if (control.offset + control.byteWidth() > layout.stateSize || control.bit > 7)
      throw std::logic_error(fmt::format("layout {}: control {} lies outside the {}-byte state", layout.name,
                                         control.name, layout.stateSize));
  if (layout.stateSize > InputStateEvent::kMaxStateBytes)
    throw std::logic_error(fmt::format("layout {}: state larger than an event holds", layout.name));
  auto& layouts = state().layouts;
  auto shared = std::make_shared<const InputDeviceLayout>(std::move(layout));
  auto it = std::find_if(layouts.begin(), layouts.end(), [&](const auto& l) { return l->name == shared->name; });
  // A replaced layout counts as the newest; devices made from the old one keep it alive through
  // their link.
  if (it != layouts.end()) layouts.erase(it);
  layouts.push_back(std::move(shared));
}

const InputDeviceLayout* InputSystem::findLayout(std::string_view name) {
  for (const auto& l : state().layouts)
    if (l->name == name) return l.get();
  return nullptr;
}

InputDevice* InputSystem::addDevice(const InputDeviceDescription& description) {
  std::shared_ptr<const InputDeviceLayout> best;
  int bestScore = 0;
  for (const auto& l : state().layouts) {
    if (!l->matcher) continue;
    const int score = l->matcher->score(description);
    // Without the test for > 0, a layout that does not match would tie with the starting 0. Scores
    // of 1, 2, 1 pick the second layout; 1, 1 pick the later one.
    if (score > 0 && score >= bestScore) {
      best = l;
      bestScore = score;
    }
  }
  if (!best) {
    Log::warning(fmt::format("No layout matches the input device \"{}\" / \"{}\"", description.interfaceName,
                             description.product));
    return nullptr;
  }
  return adopt(best->factory(), best, description);
}

InputDevice* InputSystem::addDevice(std::string_view layoutName, const InputDeviceDescription& description) {
  for (const auto& l : state().layouts)
    if (l->name == layoutName) return adopt(l->factory(), l, description);
  Log::warning(fmt::format("No input layout named {}", layoutName));
  return nullptr;
}

InputDevice* InputSystem::adopt(std::unique_ptr<InputDevice> device, std::shared_ptr<const InputDeviceLayout> layout,
                                const InputDeviceDescription& description) {
  if (!device) return nullptr;
  // Set-up comes before the device is listed: if finishSetup throws, the device is freed and never
  // appears in devices().
  setUp(*device, std::move(layout), description);
  InputDevice* raw = device.get();
  state().devices.push_back(std::move(device));
  devicesChanged();
  return raw;
}

void InputSystem::setUp(InputDevice& device, std::shared_ptr<const InputDeviceLayout> layout,
                        const InputDeviceDescription& description) {
  device.id_ = state().nextDeviceId++;
  device.layout_ = std::move(layout);
  device.description_ = description;
  device.state_.assign(device.layout_->stateSize, 0);
  device.previous_.assign(device.layout_->stateSize, 0);
  for (const auto& control : device.layout_->controls) device.controls_.push_back(makeControl(device, control));
  // Must come last: getControl searches the controls made above, and its error text needs the
  // layout.
  device.finishSetup();
}

void InputSystem::removeDevice(InputDevice& device) {
  auto& s = state();
  auto it = std::find_if(s.devices.begin(), s.devices.end(), [&](const auto& d) { return d.get() == &device; });
  if (it == s.devices.end()) return;
  // Ownership moves out before the erase, so the device and its controls still exist while the
  // actions resolve again. Outside an update it is freed on return.
  std::unique_ptr<InputDevice> gone = std::move(*it);
  s.devices.erase(it);
  devicesChanged();
  if (s.updating) s.removedDuringUpdate.push_back(std::move(gone));
}

const std::vector<std::unique_ptr<InputDevice>>& InputSystem::devices() { return state().devices; }

InputDevice* InputSystem::findDevice(int deviceId) {
  for (const auto& d : state().devices)
    if (d->deviceId() == deviceId) return d.get();
  return nullptr;
}

bool InputSystem::queueStateEvent(InputDevice& device, FourCC format, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > InputStateEvent::kMaxStateBytes) return false;
  auto& event = state().queue.emplace_back();
  event.deviceId = device.deviceId();
  event.format = format;
  event.time = now();
  event.size = static_cast<std::uint16_t>(bytes.size());
  std::memcpy(event.bytes.data(), bytes.data(), bytes.size());
  return true;
}

std::size_t InputSystem::queuedEventCount() { return state().queue.size(); }
std::size_t InputSystem::droppedEventCount() { return state().dropped; }

void InputSystem::update() {
  auto& s = state();
  s.updating = true;
  // Runs before new state arrives, so edges compare with the last update. A button pressed now has
  // previous 0 and current 1; with no event in the next update both are 1 and the edge is gone.
  for (const auto& d : s.devices) d->previous_ = d->state_;
  // A device's callback may add or remove devices: walk by index over what was there at the start.
  const std::size_t count = s.devices.size();
  for (std::size_t i = 0; i < count && i < s.devices.size(); ++i) {
    InputDevice* device = s.devices[i].get();
    if (auto* receiver = dynamic_cast<InputUpdateCallbackReceiver*>(device)) {
      try {
        receiver->onBeforeInputUpdate();
      } catch (const std::exception& e) {
        Log::exception(e, fmt::format("before-update of input device {}", device->layoutName()));
      }
    }
  }
  // Includes what the callbacks above queued. Several events for one device apply in turn and the
  // last one stays, so a press and release queued together leave no edge.
  for (std::size_t i = 0; i < s.queue.size(); ++i) {
    const InputStateEvent& event = s.queue[i];
    InputDevice* device = findDevice(event.deviceId);
    // An event whose device is gone is skipped without counting in `dropped`.
    if (!device) continue;
    // Equal sizes also keep the copy below within the device's state buffer.
    if (event.format != device->stateFormat() || event.size != device->stateSize()) {
      ++s.dropped;
      continue;
    }
    std::memcpy(device->state_.data(), event.bytes.data(), event.size);
    device->lastUpdateTime_ = event.time;
  }
  // Cleared before the actions run, so an event queued by an action waits for the next update.
  s.queue.clear();
  for (std::size_t i = 0; i < s.actions.size(); ++i) s.actions[i]->update();
  s.updating = false;
  s.removedDuringUpdate.clear();
}

void InputSystem::resetDevices() {
  auto& s = state();
  s.queue.clear();
  s.devices.clear();
  s.removedDuringUpdate.clear();
  s.dropped = 0;
  devicesChanged();
}

void InputSystem::enableAction(InputAction& action) {
  auto& actions = state().actions;
  // Enabling twice adds no second entry but does resolve again. The list holds plain pointers, so
  // an action must be disabled before it is destroyed.
  if (std::find(actions.begin(), actions.end(), &action) == actions.end()) actions.push_back(&action);
  action.resolve();
}

void InputSystem::disableAction(InputAction& action) {
  std::erase(state().actions, &action);
  action.forgetControls();
}

void InputSystem::resolveControls(std::string_view path, std::vector<InputControl*>& into) {
  std::string_view layout, control;
  if (!splitPath(path, layout, control)) {
    Log::warning(fmt::format("Input binding {} is not a control path", path));
    return;
  }
  // Appends to `into` without clearing it, at most one control per device; a well-formed path that
  // matches nothing logs nothing.
  for (const auto& d : state().devices) {
    if (!layout.empty() && d->layoutName() != layout) continue;
    if (InputControl* c = d->tryGetControl(control)) into.push_back(c);
  }
}

void InputSystem::devicesChanged() {
  for (InputAction* action : state().actions) action->resolve();
}

}  // namespace engine
