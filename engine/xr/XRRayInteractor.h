#pragma once
// A ray interactor: a straight pointing ray from its origin (its own object unless set) along the
// origin's forward axis, up to a maximum distance. Each frame it casts the ray into the 3D scene on
// its raycast mask; the UI input module casts it at the panels. Select comes from an input action
// bound to control paths, or from the console (held, or one click).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "engine/canvas/RaycastResult.h"
#include "engine/input/InputAction.h"
#include "engine/physics/Ray.h"
#include "engine/xr/UIInteractor.h"

namespace engine {

class XRRayInteractor : public Component, public IUIInteractor, public IUIHoverInteractor {
  ENGINE_COMPONENT(XRRayInteractor)
 public:
  XRRayInteractor() = default;
  XRRayInteractor(const XRRayInteractor& other);

  Ref<SceneObject> rayOriginTransform;  // empty: this object
  float maxRaycastDistance = 30.0f;
  std::int32_t raycastMask = LayerMask::kDefaultRaycastLayers;
  bool enableUIInteraction = true;

  void getLineOriginAndDirection(Vector3& origin, Vector3& direction) const;

  // The 3D hit of this frame's ray, if any.
  bool tryGetCurrent3DRaycastHit(RaycastHit& hit) const;
  // What the UI input module's raycast found for this interactor in its last pass.
  bool tryGetCurrentUIRaycastResult(RaycastResult& result) const;
  // The nearer of the UI and the 3D hit: its position and normal, the ray segment it lies on, and
  // whether it is something this interactor may act on (a panel element, or an interactable).
  bool tryGetHitInfo(Vector3& position, Vector3& normal, int& positionInLine, bool& isValidTarget) const;

  // Select from the input layer: the action is made from the paths and enabled with the interactor.
  void setSelectBindings(const std::vector<std::string>& paths);
  const InputAction* selectAction() const { return selectAction_.get(); }
  void setSelectHeld(bool held) { selectHeld_ = held; }
  // Select for exactly one pass of the UI input module, then release in the next.
  void click() { clickPhase_ = ClickPhase::Press; }
  bool isSelectActive() const;

  void updateUIModel(TrackedDeviceModel& model) override;

  static const std::vector<XRRayInteractor*>& all();

 protected:
  void onEnabled() override;
  void onFrame() override;
  void onDisabled() override;
  void onDestroyed() override;

 private:
  enum class ClickPhase { None, Press, Release };
  const Transform& origin() const;

  std::unique_ptr<InputAction> selectAction_;
  bool selectHeld_ = false;
  ClickPhase clickPhase_ = ClickPhase::None;
  bool has3DHit_ = false;
  RaycastHit hit3D_;
};

}  // namespace engine
