/*
 * Holds a value constrained to a range; changes to the range or the rounding pass the value
 * through setValue again, so they can fire onValueChanged too.
 */
#include "engine/panels/Slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Slider::setRange(float min, float max) {
  min_ = min;
  // std::clamp needs min <= max, so setRange(5, 2) gives the range 5 to 5.
  max_ = std::max(min, max);
  setValue(value_);
}

void Slider::setWholeNumbers(bool whole) {
  wholeNumbers_ = whole;
  setValue(value_);
}

float Slider::constrain(float value) const {
  value = std::clamp(value, min_, max_);
  return wholeNumbers_ ? std::round(value) : value;
}

void Slider::setValue(float value) {
  value = constrain(value);
  if (value == value_) return;
  value_ = value;
  onValueChanged_.invoke(value);
}

// A range of zero width gives 0 instead of dividing by zero; 3 in the range 2 to 6 gives 0.25.
float Slider::normalizedValue() const { return max_ == min_ ? 0.0f : (value_ - min_) / (max_ - min_); }

bool Slider::userSet(float value, std::string* why) {
  if (!acceptsUserAction(why)) return false;
  setValue(value);
  return true;
}

}  // namespace engine
