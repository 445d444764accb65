#pragma once
// The controller button dispatcher: turns the controllers' buttons into press, hold and release
// events, reports joystick movement every frame, and gives others the two ray interactors and
// their current hits. One lives at a time and survives scene loads; a second one removes its own
// object.
//
// A button's last state is kept per (hand, usage) pair; a button the device does not report in a
// frame raises nothing and keeps its state. The trigger and grip buttons are their axes pressed at
// least half way (or reported pressed), as analog controls' button usages are.
#include <map>
#include <optional>
#include <utility>

#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Scene.h"
#include "engine/canvas/RaycastResult.h"
#include "engine/physics/Ray.h"
#include "engine/xr/XRRayInteractor.h"
#include "platform/XrInputDevice.h"

class InputMgr : public engine::Component {
  ENGINE_COMPONENT(InputMgr)
 public:
  static constexpr float kAnalogPressPoint = 0.5f;

  InputMgr() = default;
  InputMgr(const InputMgr&) = delete;

  static InputMgr* Instance() { return instance_; }

  engine::Ref<engine::XRRayInteractor> leftRayInteractor;   // scene
  engine::Ref<engine::XRRayInteractor> rightRayInteractor;  // scene

  engine::XRRayInteractor* GetLeftRayInteractor() const { return leftRayInteractor.get(); }
  engine::XRRayInteractor* GetRightRayInteractor() const { return rightRayInteractor.get(); }
  bool TryGetLeftCurrent3DRaycastHit(engine::RaycastHit& hit) const;
  bool TryGetRightCurrent3DRaycastHit(engine::RaycastHit& hit) const;
  bool TryGetLeftCurrentUIRaycastResult(engine::RaycastResult& result) const;
  bool TryGetRightCurrentUIRaycastResult(engine::RaycastResult& result) const;

  engine::Event<> onLeftTriggerDown, onLeftTriggerUp, onLeftTriggerHeld;
  engine::Event<> onRightTriggerDown, onRightTriggerUp, onRightTriggerHeld;
  engine::Event<> onLeftGripDown, onLeftGripUp, onLeftGripHeld;
  engine::Event<> onRightGripDown, onRightGripUp, onRightGripHeld;
  engine::Event<> onLeftAXButtonDown, onLeftAXButtonUp, onLeftAXButtonHeld;
  engine::Event<> onRightAXButtonDown, onRightAXButtonUp, onRightAXButtonHeld;
  engine::Event<> onLeftBYButtonDown, onLeftBYButtonUp, onLeftBYButtonHeld;
  engine::Event<> onRightBYButtonDown, onRightBYButtonUp, onRightBYButtonHeld;
  engine::Event<> onLeftJoyStickDown, onLeftJoyStickUp, onLeftJoyStickHeld;
  engine::Event<> onRightJoyStickDown, onRightJoyStickUp, onRightJoyStickHeld;
  engine::Event<> onLeftAppButtonDown, onLeftAppButtonUp, onLeftAppButtonHeld;
  engine::Event<> onRightAppButtonDown, onRightAppButtonUp, onRightAppButtonHeld;
  engine::Event<engine::Vector2> onLeftJoyStickMove, onRightJoyStickMove;

  // Whether a hand's device handle is held and its device answers.
  bool deviceValid(XrNode node) const;
  // The stored state of one button: empty before it was first met.
  std::optional<bool> storedPressed(XrNode node, XrFeature usage) const;
  std::size_t stateCount() const { return stateDic_.size(); }

 protected:
  void onCreated() override;
  void onFrame() override;
  void onDestroyed() override;

 private:
  struct Button {
    XrFeature usage;
    engine::Event<>* down;
    engine::Event<>* up;
    engine::Event<>* held;
  };
  void acquireDevices();
  void dispatchHand(XrNode node);
  void dispatchButton(const XrInputDevice& device, const Button& button);
  static bool readButton(const XrInputDevice& device, XrFeature usage, bool& pressed);

  static InputMgr* instance_;
  std::optional<XrInputDevice> leftHandController_;
  std::optional<XrInputDevice> rightHandController_;
  bool headController_ = false;  // the head device: acquired, never read by the dispatcher
  std::map<std::pair<XrNode, XrFeature>, bool> stateDic_;
};
