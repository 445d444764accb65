#pragma once
// Base of the input modules: the event system's module turns its pointers' state into raycasts and
// panel events once per frame.
#include "engine/Scene.h"

namespace engine {

class BaseInputModule : public Component {
 public:
  virtual void process() = 0;
};

}  // namespace engine
