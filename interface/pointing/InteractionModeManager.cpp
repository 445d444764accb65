/*
 * Decides which of the head, controller and hand objects are active, from the current input
 * device, the controllers' connections and the focus state. onFrame polls the device and
 * connections and, like the focus listener, records a change in Dirty; UpdateInputDevice then
 * applies the whole state at once and raises DeviceChange. Losing focus skips the flag and updates
 * immediately. The hide switch is separate: it changes models and ray cursors, not which objects
 * are active.
 */
#include "interface/pointing/InteractionModeManager.h"

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/xr/XRRayInteractor.h"
#include "interface/pointing/HandController.h"
#include "platform/HXR_HandTracking.h"
#include "platform/HXR_Input.h"
#include "platform/HXR_Plugin.h"

using namespace engine;

namespace {

const char* flag(bool b) { return b ? "True" : "False"; }

const char* deviceName(hxr::ActiveInputDevice d) {
  switch (d) {
    case hxr::ActiveInputDevice::HeadActive: return "HeadActive";
    case hxr::ActiveInputDevice::ControllerActive: return "ControllerActive";
    case hxr::ActiveInputDevice::HandTrackingActive: return "HandTrackingActive";
  }
  // Reached only by a value outside the three listed devices.
  return "Unknown";
}

}  // namespace

// ---- the manager

InteractionModeManager::InteractionModeManager(const InteractionModeManager& other)
    : Component(other),
      headController(other.headController),
      leftController(other.leftController),
      rightController(other.rightController),
      leftHand(other.leftHand),
      rightHand(other.rightHand),
      xrOrigin(other.xrOrigin),
      _isAllowHeadHandInteraction(other._isAllowHeadHandInteraction),
      _isAllowNearFieldInteraction(other._isAllowNearFieldInteraction) {}

std::string InteractionModeManager::textForm() const { return fmt::format("{} (InteractionModeManager)", name()); }

bool InteractionModeManager::ControllerIsConnect(hxr::ControllerDevice controller) {
  return HXR_Input::IsControllerConnected(controller);
}

void InteractionModeManager::onCreated() {
  // The manager created last holds Instance.
  Instance = this;
  // Without a rig origin the manager is still kept, on its own.
  object().scene().keepAcrossReload(object());
  // The origin is kept as well, because it may be an object apart from the manager's own.
  if (SceneObject* origin = xrOrigin.get()) origin->scene().keepAcrossReload(*origin);
}

void InteractionModeManager::onStart() {
  // The listeners capture a bare this, so their handles are stored and onDestroyed must remove
  // them.
  lostListener_ = HXR_Plugin::System::FocusStateLost.addListener([this] { FocusStateLost(); });
  acquiredListener_ = HXR_Plugin::System::FocusStateAcquired.addListener([this] { FocusStateAcquired(); });
  subscribed_ = true;
  // This program stands for the headset build, so the focus is read from the (simulated) device.
  _isFocusStateAcquired = HXR_Plugin::Hxr_GetFocusState();
  // This first pass uses the device value held before any poll. Dirty then makes the first onFrame
  // repeat it with the polled device, even if that device turns out to be the same.
  UpdateInputDevice();
  Dirty = true;
}

void InteractionModeManager::onDestroyed() {
  // False when the manager is destroyed before onStart ran; there are then no listeners to remove.
  if (subscribed_) {
    HXR_Plugin::System::FocusStateLost.removeListener(lostListener_);
    HXR_Plugin::System::FocusStateAcquired.removeListener(acquiredListener_);
    subscribed_ = false;
  }
  // Another manager may have replaced this one, and its Instance must survive.
  if (Instance == this) Instance = nullptr;
}

void InteractionModeManager::FocusStateLost() {
  _isFocusStateAcquired = false;
  Log::info(textForm() + " FocusStateLost");
  // Applied at once, so the pointers vanish without waiting for the next frame.
  UpdateInputDevice();
}

void InteractionModeManager::FocusStateAcquired() {
  _isFocusStateAcquired = true;
  Log::info(textForm() + " FocusStateAcquired");
  // Left to the next onFrame, which polls the device first, so the objects come back for the
  // device then in use.
  Dirty = true;
}

void InteractionModeManager::onFrame() {
  const hxr::ActiveInputDevice device = HXR_HandTracking::GetActiveInputDevice();
  if (device != _currentActiveInputDevice) {
    _currentActiveInputDevice = device;
    Log::info(textForm() + "InputDeviceChange:" + deviceName(device));
    Dirty = true;
  }
  // Connections matter only in controller mode, so they are compared only there. UpdateInputDevice
  // reads them afresh and does not rely on these stored values.
  if (_currentActiveInputDevice == hxr::ActiveInputDevice::ControllerActive) {
    const bool left = ControllerIsConnect(hxr::ControllerDevice::LeftController);
    const bool right = ControllerIsConnect(hxr::ControllerDevice::RightController);
    if (left != _controllerLeftConnected || right != _controllerRightConnected) {
      _controllerLeftConnected = left;
      _controllerRightConnected = right;
      Dirty = true;
    }
  }
  if (Dirty) {
    // Several changes in one frame lead to a single update. The flag is cleared before the call,
    // so a request made during it would last until the next frame.
    Dirty = false;
    UpdateInputDevice();
  }
}

void InteractionModeManager::UpdateInputDevice() {
  Log::info(textForm() + " UpdateInputDevice:" + flag(_isFocusStateAcquired));
  const hxr::ActiveInputDevice device = _currentActiveInputDevice;
  // With hand tracking, either the head ray or the hands' own rays do the pointing; this flag
  // chooses the head.
  const bool headHand = device == hxr::ActiveInputDevice::HandTrackingActive && _isAllowHeadHandInteraction;

  if (_isFocusStateAcquired) {
    const bool left = ControllerIsConnect(hxr::ControllerDevice::LeftController);
    const bool right = ControllerIsConnect(hxr::ControllerDevice::RightController);
    Log::info(fmt::format("{}InputDevice:{} UpdateControllerState left:{} right:{}", textForm(), deviceName(device),
                          flag(left), flag(right)));
    switch (device) {
      case hxr::ActiveInputDevice::HeadActive:
        SetControllerActive(headController.get(), true);
        SetControllerActive(leftController.get(), false);
        SetControllerActive(rightController.get(), false);
        SetControllerActive(leftHand.get(), false);
        SetControllerActive(rightHand.get(), false);
        break;
      case hxr::ActiveInputDevice::ControllerActive:
        SetControllerActive(headController.get(), false);
        // Each controller follows its own connection: with only the right one connected, the left
        // object is off and the right one on.
        SetControllerActive(leftController.get(), left);
        SetControllerActive(rightController.get(), right);
        SetControllerActive(leftHand.get(), false);
        SetControllerActive(rightHand.get(), false);
        break;
      case hxr::ActiveInputDevice::HandTrackingActive:
        SetControllerActive(headController.get(), headHand);
        SetControllerActive(leftController.get(), false);
        SetControllerActive(rightController.get(), false);
        SetControllerActive(leftHand.get(), true);
        SetControllerActive(rightHand.get(), true);
        break;
    }
  } else {
    // Without focus all five objects go off, whatever the device.
    SetControllerActive(headController.get(), false);
    SetControllerActive(leftController.get(), false);
    SetControllerActive(rightController.get(), false);
    SetControllerActive(leftHand.get(), false);
    SetControllerActive(rightHand.get(), false);
  }

  // Runs without focus too: the hands are off then, but their rays already carry the right setting
  // for when the hands return. The ray is searched for among inactive children as well, since an
  // earlier pass may have switched it off.
  if (device == hxr::ActiveInputDevice::HandTrackingActive) {
    for (SceneObject* hand : {leftHand.get(), rightHand.get()}) {
      if (!hand) continue;
      if (auto* ray = hand->getComponentInChildren<XRRayInteractor>(true)) SetControllerActive(&ray->object(), !headHand);
    }
  }

  // Raised after the objects are set, so subscribers see the new state. It also fires when only
  // focus or a connection changed, so it does not prove that the device differs.
  if (DeviceChange.hasSubscribers()) DeviceChange.raise();
}

void InteractionModeManager::SetControllerActive(SceneObject* object, bool active) {
  // Skips objects that are not assigned and those already in the wanted state, which makes
  // repeated updates cheap.
  if (object && object->activeSelf() != active) object->setActive(active);
}

void InteractionModeManager::setHideLine(bool value) {
  Log::info(fmt::format("HideLine:{} {}", flag(value), stackText(std::source_location::current())));
  // The models and cursors are touched only when the value changes. An object assigned later does
  // not pick up the current setting until the next change.
  if (value == _hideLine) return;
  _hideLine = value;
  // The two tracked hands are not part of the hide switch.
  SetControllerHideLine(leftController.get(), value);
  SetControllerHideLine(rightController.get(), value);
  SetControllerHideLine(headController.get(), value);
}

void InteractionModeManager::SetControllerHideLine(SceneObject* object, bool hide) {
  if (!object) return;
  auto* controller = object->getComponent<HandController>();
  // An object without a HandController is left as it is; its model and cursor may each be empty
  // too.
  if (!controller) return;
  if (SceneObject* model = controller->model.get()) model->setActive(!hide);
  if (uikit::RayHitPoint* hitPoint = controller->hitPoint.get()) hitPoint->setHide(hide);
}
