#pragma once
#include "engine/Event.h"
#include "engine/panels/Selectable.h"

namespace engine {

class Button : public Selectable {
  ENGINE_COMPONENT(Button)
 public:
  Event<>& onClick() { return onClick_; }
  // A user's click: fires onClick when the button accepts user actions; false (with the reason)
  // when it does not.
  bool press(std::string* why = nullptr);

 private:
  Event<> onClick_;
};

}  // namespace engine
