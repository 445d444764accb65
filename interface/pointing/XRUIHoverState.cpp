/*
 * Follows the first hover interactor found on its own object, keeping the element of the last
 * enter event until an exit event clears it. Each instance stays in a static list from creation to
 * destruction, and the any-hover query scans that list.
 */
#include "interface/pointing/XRUIHoverState.h"

#include <algorithm>

#include "engine/xr/UIInteractor.h"

using namespace engine;

void XRUIHoverState::onCreated() {
  _list.push_back(this);
  for (const auto& c : object().components())
    if (auto* hover = dynamic_cast<IUIHoverInteractor*>(c.get())) {
      _uiHoverInteractor = hover;
      _interactorLife = Ref<Component>(c.get());
      break;
    }
  // Without an interactor the instance stays listed but never reports hovering.
  if (!_uiHoverInteractor) return;
  enteredId_ = _uiHoverInteractor->uiHoverEntered.addListener([this](const UIHoverEventArgs& e) { _hoverUI = e.uiObject; });
  exitedId_ = _uiHoverInteractor->uiHoverExited.addListener([this](const UIHoverEventArgs&) { _hoverUI.reset(); });
}

void XRUIHoverState::onDestroyed() {
  std::erase(_list, this);
  // The interactor may be destroyed first, so the raw pointer is used only while its component
  // reference still resolves.
  if (_uiHoverInteractor && _interactorLife) {
    _uiHoverInteractor->uiHoverEntered.removeListener(enteredId_);
    _uiHoverInteractor->uiHoverExited.removeListener(exitedId_);
  }
  _uiHoverInteractor = nullptr;
}

bool XRUIHoverState::UIHovering() const {
  const SceneObject* hovered = _hoverUI.get();
  return hovered && hovered->activeInHierarchy();
}

bool XRUIHoverState::AnyInteractorHoverUI() {
  return std::any_of(_list.begin(), _list.end(), [](const XRUIHoverState* s) { return s->UIHovering(); });
}
