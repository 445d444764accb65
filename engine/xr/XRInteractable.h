#pragma once
// Marks an object (and everything below it) as a target that interactors may act on: a ray that
// hits its collider reports a valid target.
#include "engine/Scene.h"

namespace engine {

class XRInteractable : public Component {
  ENGINE_COMPONENT(XRInteractable)
};

}  // namespace engine
