#pragma once
// Names the visible model and the ray cursor that belong to one interactor (the head ray or a
// controller), for the interaction-mode manager's hide switch. Either may be empty.
#include "engine/Scene.h"
#include "interface/pointing/RayHitPoint.h"

class HandController : public engine::Component {
  ENGINE_COMPONENT(HandController)
 public:
  engine::Ref<engine::SceneObject> model;
  engine::Ref<uikit::RayHitPoint> hitPoint;
};
