/*
 * A numeric control whose setters share one constraint step, with or without an event. User input
 * enters through userSet, which first asks the base class whether the action is accepted.
 */
#pragma once
#include "engine/Event.h"
#include "engine/panels/Selectable.h"

namespace engine {

class Slider : public Selectable {
  ENGINE_COMPONENT(Slider)
 public:
  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  void setRange(float min, float max);
  bool wholeNumbers() const { return wholeNumbers_; }
  void setWholeNumbers(bool whole);
  float value() const { return value_; }
  // Clamped to the range (and rounded when whole numbers); fires onValueChanged when it changes.
  void setValue(float value);
  // Applies the same clamping and rounding as setValue; only the event is left out.
  void setValueWithoutNotify(float value) { value_ = constrain(value); }
  float normalizedValue() const;
  Event<float>& onValueChanged() { return onValueChanged_; }
  bool userSet(float value, std::string* why = nullptr);

 private:
  float constrain(float value) const;

  // Kept with min_ <= max_, which constrain relies on.
  float min_ = 0.0f;
  float max_ = 1.0f;
  bool wholeNumbers_ = false;
  float value_ = 0.0f;
  Event<float> onValueChanged_;
};

}  // namespace engine
