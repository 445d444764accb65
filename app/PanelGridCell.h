#pragma once
// Marks the panel element the grid layout placed: `placedFor` is that object. A clone of a laid-out
// element (a list row made from a template) carries a copy that still names the template, so the
// layout knows the clone has no cell of its own yet.
#include "engine/Scene.h"

class PanelGridCell : public engine::Component {
  ENGINE_COMPONENT(PanelGridCell)
 public:
  engine::Ref<engine::SceneObject> placedFor;
};
