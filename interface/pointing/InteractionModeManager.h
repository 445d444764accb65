#pragma once
// Decides which pointing devices are live: of the head ray, the two controllers and the two tracked
// hands, exactly those of the input kind the user holds, while the application has input focus.
// It also hides the controllers' and the head's models and cursors on request, and announces
// every selection.
#include <string>

#include "engine/Scene.h"
#include "interface/pointing/ParameterlessEvent.h"
#include "platform/HxrTrackingTypes.h"

class InteractionModeManager : public engine::Component {
  ENGINE_COMPONENT(InteractionModeManager)
 public:
  InteractionModeManager() = default;
  InteractionModeManager(const InteractionModeManager& other);

  static inline InteractionModeManager* Instance = nullptr;
  // Raised after every selection.
  static inline ParameterlessEvent DeviceChange;

  engine::Ref<engine::SceneObject> headController;
  engine::Ref<engine::SceneObject> leftController;
  engine::Ref<engine::SceneObject> rightController;
  engine::Ref<engine::SceneObject> leftHand;
  engine::Ref<engine::SceneObject> rightHand;
  // The XR rig's origin, kept across scene loads with the manager.
  engine::Ref<engine::SceneObject> xrOrigin;

  bool _isAllowHeadHandInteraction = true;
  bool _isAllowNearFieldInteraction = true;  // stored only
  bool Dirty = false;

  bool HideLine() const { return _hideLine; }
  void setHideLine(bool value);

  static bool ControllerIsConnect(hxr::ControllerDevice controller);

  // Read-outs for the console and tests.
  hxr::ActiveInputDevice currentActiveInputDevice() const { return _currentActiveInputDevice; }
  bool focusStateAcquired() const { return _isFocusStateAcquired; }

  void UpdateInputDevice();

 protected:
  void onCreated() override;
  void onStart() override;
  void onFrame() override;
  void onDestroyed() override;

 private:
  void FocusStateLost();
  void FocusStateAcquired();
  static void SetControllerActive(engine::SceneObject* object, bool active);
  static void SetControllerHideLine(engine::SceneObject* object, bool hide);
  std::string textForm() const;

  hxr::ActiveInputDevice _currentActiveInputDevice = hxr::ActiveInputDevice::ControllerActive;
  bool _hideLine = false;
  bool _isFocusStateAcquired = true;
  bool _controllerLeftConnected = false;
  bool _controllerRightConnected = false;
  bool subscribed_ = false;
  int lostListener_ = 0;
  int acquiredListener_ = 0;
};
