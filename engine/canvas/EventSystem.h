#pragma once
// The event system: once per frame it lets its input module (a component on the same object)
// process the pointers, and it collects the results of every raycaster for a pointer, in one
// order: by raycaster priority and camera, then sorting layer and order, then depth (highest
// first), then distance (nearest first), then the order they were found in.
#include <vector>

#include "engine/Scene.h"
#include "engine/canvas/PointerEventData.h"
#include "engine/canvas/RaycastResult.h"

namespace engine {

class BaseInputModule;

class EventSystem : public Component {
  ENGINE_COMPONENT(EventSystem)
 public:
  // The event system of the scene, set when it is created and cleared when that one is destroyed.
  static EventSystem* current();

  BaseInputModule* currentInputModule() const;
  // Empties `results`, then fills it from every active raycaster, sorted. Allocates nothing once
  // `results` has grown to its working size.
  void raycastAll(PointerEventData& eventData, std::vector<RaycastResult>& results);

  // Drags start once a pressed pointer has moved this many pixels.
  int pixelDragThreshold = 10;

 protected:
  void onCreated() override;
  void onFrame() override;
  void onDestroyed() override;
};

}  // namespace engine
