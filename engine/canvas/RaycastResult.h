#pragma once
// One panel element (or object) under a pointer, as a raycaster reports it.
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"

namespace engine {

class BaseRaycaster;

struct RaycastResult {
  Ref<SceneObject> gameObject;
  BaseRaycaster* module = nullptr;
  float distance = 0;
  float index = 0;
  int depth = 0;
  int sortingGroupID = 0;
  int sortingGroupOrder = 0;
  int sortingLayer = 0;
  int sortingOrder = 0;
  Vector3 worldPosition{0, 0, 0};
  Vector3 worldNormal{0, 0, 0};
  Vector2 screenPosition{0, 0};
  int displayIndex = 0;

  bool isValid() const { return module != nullptr && gameObject; }
  void clear() { *this = RaycastResult{}; }
};

}  // namespace engine
