#pragma once
// The drawn part of a panel element: it belongs to the nearest canvas above it, which numbers its
// graphics in drawing order (their depth: parents before children, earlier siblings before later;
// -1 for one not drawn now). Raycasts consider a graphic only when it is a raycast target; a
// graphic needs a PanelRect on its object to be hit at all.
#include "engine/Scene.h"
#include "engine/canvas/PanelRect.h"

namespace engine {

class Camera;
class Canvas;

class Graphic : public Component {
  ENGINE_COMPONENT(Graphic)
 public:
  Graphic() = default;
  // A clone (a row made from a template) belongs to no canvas until it is enabled under one.
  Graphic(const Graphic& other) : Component(other), raycastTarget(other.raycastTarget) {}

  bool raycastTarget = true;

  int depth() const { return depth_; }
  Canvas* canvas() const { return canvas_; }
  PanelRect* rect() const { return getComponent<PanelRect>(); }

  // The graphic's own hit test at a screen point, after its rectangle contained it: a graphic of
  // an irregular shape says no outside its shape. Plain graphics take every point.
  virtual bool raycastHit(const Vector2& /*screen*/, const Camera* /*eventCamera*/) const { return true; }

  // The frame cached by the canvas's last refresh (see Canvas::refresh).
  const PanelRect::Frame& cachedFrame() const { return frame_; }

 protected:
  void onEnabled() override;
  void onDisabled() override;
  void onDestroyed() override;

 private:
  friend class Canvas;
  Canvas* canvas_ = nullptr;
  int depth_ = -1;
  PanelRect::Frame frame_{};
};

}  // namespace engine
