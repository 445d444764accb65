#pragma once
#include "engine/Event.h"
#include "engine/panels/Selectable.h"

namespace engine {

class Toggle : public Selectable {
  ENGINE_COMPONENT(Toggle)
 public:
  bool isOn() const { return isOn_; }
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on) { isOn_ = on; }
  Event<bool>& onValueChanged() { return onValueChanged_; }
  // A user's switch: sets the value as the user would, when the toggle accepts user actions.
  bool userSet(bool on, std::string* why = nullptr);

 private:
  bool isOn_ = false;
  Event<bool> onValueChanged_;
};

}  // namespace engine
