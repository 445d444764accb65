/*
 * Keeps a list of options and a chosen index that is clamped on each assignment. Only setValue
 * fires the change event, and userChoose goes through it after its own checks.
 */
#include "engine/panels/Dropdown.h"

#include <algorithm>

namespace engine {

void Dropdown::setOptions(std::vector<std::string> options) {
  options_ = std::move(options);
  // A shorter list can move the index without an event: index 4 with two new options becomes 1.
  value_ = clamp(value_);
}

void Dropdown::addOptions(const std::vector<std::string>& options) {
  options_.insert(options_.end(), options.begin(), options.end());
}

void Dropdown::clearOptions() {
  options_.clear();
  value_ = 0;
}

int Dropdown::clamp(int index) const {
  // Index 0 stands for an empty list too, so captionText tests the range again before reading.
  if (options_.empty()) return 0;
  return std::clamp(index, 0, static_cast<int>(options_.size()) - 1);
}

void Dropdown::setValue(int index) {
  index = clamp(index);
  if (index == value_) return;
  value_ = index;
  onValueChanged_.invoke(index);
}

void Dropdown::setValueWithoutNotify(int index) { value_ = clamp(index); }

std::string Dropdown::captionText() const {
  return value_ >= 0 && value_ < static_cast<int>(options_.size()) ? options_[static_cast<std::size_t>(value_)] : "";
}

bool Dropdown::userChoose(int index, std::string* why) {
  if (!acceptsUserAction(why)) return false;
  // A user's index out of range is refused, where setValue would clamp it.
  if (index < 0 || index >= static_cast<int>(options_.size())) {
    if (why) *why = "has no option " + std::to_string(index);
    return false;
  }
  setValue(index);
  return true;
}

}  // namespace engine
