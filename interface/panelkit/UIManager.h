#pragma once
// Holds the warning marker of the panels; it does nothing of its own.
#include "engine/Scene.h"

class UIManager : public engine::Component {
  ENGINE_COMPONENT(UIManager)
 public:
  engine::Ref<engine::SceneObject> warningScale;  // scene
};
