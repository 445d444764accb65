/*
 * Looks a control up by exact name; the first match in layout order wins.
 */
#include "engine/input/InputDevice.h"

namespace engine {

InputControl* InputDevice::tryGetControl(std::string_view name) const {
  for (const auto& control : controls_)
    if (control->name() == name) return control.get();
  return nullptr;
}

}  // namespace engine
