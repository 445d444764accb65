#pragma once
// Base of the panel controls a user can operate. A control takes a user's action only while its
// object is active in the hierarchy, the control is enabled and interactable, and no canvas group
// above it turns interaction off.
//
// Programmatic changes: setting a value through a control's setter fires the same change event as
// a user's action (when the value actually changes); each control also has a ...WithoutNotify
// setter that changes the value silently.
#include <string>

#include "engine/Scene.h"

namespace engine {

class Selectable : public Component {
 public:
  bool interactable() const { return interactable_; }
  void setInteractable(bool interactable) { interactable_ = interactable; }
  // Whether a user's action would be taken now; `why` gets the reason when not.
  bool acceptsUserAction(std::string* why = nullptr) const;

 private:
  bool interactable_ = true;
};

}  // namespace engine
