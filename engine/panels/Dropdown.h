#pragma once
// A dropdown: a list of option texts and the index of the chosen one; the caption shows the chosen
// option's text.
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/panels/Selectable.h"

namespace engine {

class Dropdown : public Selectable {
  ENGINE_COMPONENT(Dropdown)
 public:
  const std::vector<std::string>& options() const { return options_; }
  void setOptions(std::vector<std::string> options);
  void addOptions(const std::vector<std::string>& options);
  void clearOptions();

  int value() const { return value_; }
  // Clamped to the options; fires onValueChanged when the index changes.
  void setValue(int index);
  void setValueWithoutNotify(int index);
  std::string captionText() const;
  Event<int>& onValueChanged() { return onValueChanged_; }
  bool userChoose(int index, std::string* why = nullptr);

 private:
  int clamp(int index) const;

  std::vector<std::string> options_;
  int value_ = 0;
  Event<int> onValueChanged_;
};

}  // namespace engine
