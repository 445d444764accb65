/*
 * Runs the click handlers only after the inherited acceptance check has passed.
 */
#include "engine/panels/Button.h"

namespace engine {

bool Button::press(std::string* why) {
  if (!acceptsUserAction(why)) return false;
  onClick_.invoke();
  return true;
}

}  // namespace engine
