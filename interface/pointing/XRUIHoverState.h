#pragma once
// Records, per UI hover interactor, which panel element it hovers, and answers whether any
// interactor hovers one.
#include <vector>

#include "engine/Event.h"
#include "engine/Scene.h"

namespace engine {
class IUIHoverInteractor;
}

class XRUIHoverState : public engine::Component {
  ENGINE_COMPONENT(XRUIHoverState)
 public:
  XRUIHoverState() = default;
  XRUIHoverState(const XRUIHoverState& other) : Component(other) {}

  // The hovered element still exists and is active in the scene.
  bool UIHovering() const;
  static bool AnyInteractorHoverUI();
  static const std::vector<XRUIHoverState*>& list() { return _list; }

 protected:
  void onCreated() override;
  void onDestroyed() override;

 private:
  static inline std::vector<XRUIHoverState*> _list;
  engine::IUIHoverInteractor* _uiHoverInteractor = nullptr;
  engine::Ref<engine::Component> _interactorLife;
  engine::Ref<engine::SceneObject> _hoverUI;
  int enteredId_ = 0;
  int exitedId_ = 0;
};
