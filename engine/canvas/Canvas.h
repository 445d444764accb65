#pragma once
// A panel: the root of a tree of panel elements, shown on the screen (overlay), in front of a
// camera, or in the world. It keeps its graphics in the order they registered and numbers them in
// drawing order.
//
// Refresh: once per frame, on the first raycast of the frame (or after a graphic came or went), the
// canvas recomputes its graphics' depths and caches each one's rectangle frame in the world, so
// that every raycast of the frame tests cached frames and allocates nothing. A change of layout in
// the middle of a frame is seen from the next frame on, or at once after markDirty().
#include <cstdint>
#include <vector>

#include "engine/Object.h"
#include "engine/Scene.h"

namespace engine {

class Camera;
class Graphic;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Component {
  ENGINE_COMPONENT(Canvas)
 public:
  Canvas() = default;
  // A clone starts with no graphics: its own register as they are enabled under it.
  Canvas(const Canvas& other)
      : Component(other),
        renderMode(other.renderMode),
        worldCamera(other.worldCamera),
        sortingLayerID(other.sortingLayerID),
        sortingOrder(other.sortingOrder) {}

  RenderMode renderMode = RenderMode::WorldSpace;
  Ref<Camera> worldCamera;
  int sortingLayerID = 0;
  int sortingOrder = 0;

  const std::vector<Graphic*>& graphics() const { return graphics_; }
  // Depths and cached frames up to date for this frame.
  void refresh();
  void markDirty() { dirty_ = true; }

  void registerGraphic(Graphic& g);
  void unregisterGraphic(Graphic& g);

 protected:
  void onEnabled() override;
  void onDestroyed() override;

 private:
  void number(const SceneObject& o, int& next);

  std::vector<Graphic*> graphics_;
  std::int64_t refreshedFrame_ = -1;
  bool dirty_ = true;
};

}  // namespace engine
