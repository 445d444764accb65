#pragma once
// The outline drawn around a panel control to mark it as the chosen one; it shows while the
// component is enabled.
#include "engine/Scene.h"

class Outline : public engine::Component {
  ENGINE_COMPONENT(Outline)
};
