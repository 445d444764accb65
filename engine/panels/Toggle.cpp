/*
 * userSet ends in setIsOn, so choosing the current state again returns true but fires nothing.
 */
#include "engine/panels/Toggle.h"

namespace engine {

void Toggle::setIsOn(bool on) {
  if (isOn_ == on) return;
  isOn_ = on;
  onValueChanged_.invoke(on);
}

bool Toggle::userSet(bool on, std::string* why) {
  if (!acceptsUserAction(why)) return false;
  setIsOn(on);
  return true;
}

}  // namespace engine
