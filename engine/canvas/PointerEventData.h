#pragma once
// What the event system knows about one pointer: where it is on the screen, what it points at and
// what it pressed. Raycasters read it and the input module keeps it from frame to frame.
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/canvas/RaycastResult.h"

namespace engine {

class BaseInputModule;
class Camera;

class PointerEventData {
 public:
  virtual ~PointerEventData() = default;

  int pointerId = 0;
  Vector2 position{0, 0};
  Vector2 delta{0, 0};
  Vector2 pressPosition{0, 0};
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  Ref<SceneObject> pointerEnter;
  Ref<SceneObject> pointerPress;
  Ref<Camera> pressEventCamera;
  bool dragging = false;
  bool eligibleForClick = false;
  BaseInputModule* currentInputModule = nullptr;
};

}  // namespace engine
