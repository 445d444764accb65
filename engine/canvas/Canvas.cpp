/*
 * Keeps a panel's graphics numbered and their world frames cached for raycasts. Registering and
 * unregistering change the list and the graphic's back pointer together, then mark the canvas
 * dirty, so the next refresh renumbers even within the same frame.
 */
#include "engine/canvas/Canvas.h"

#include <algorithm>

#include "engine/Time.h"
#include "engine/canvas/Graphic.h"

namespace engine {

void Canvas::registerGraphic(Graphic& g) {
  if (std::find(graphics_.begin(), graphics_.end(), &g) == graphics_.end()) graphics_.push_back(&g);
  g.canvas_ = this;
  dirty_ = true;
}

void Canvas::unregisterGraphic(Graphic& g) {
  std::erase(graphics_, &g);
  if (g.canvas_ == this) g.canvas_ = nullptr;
  dirty_ = true;
}

void Canvas::onEnabled() {
  // Graphics enabled before their canvas existed join it now.
  for (Graphic* g : object().getComponentsInChildren<Graphic>(true))
    if (g->getComponentInParent<Canvas>() == this && g->canvas_ != this) registerGraphic(*g);
}

void Canvas::onDestroyed() {
  for (Graphic* g : graphics_) g->canvas_ = nullptr;
  graphics_.clear();
}

// Numbers a parent before its children: a root graphic with two child graphics gets 0, 1 and 2. An
// inactive object ends its whole branch, while a disabled graphic only gets no number.
void Canvas::number(const SceneObject& o, int& next) {
  if (!o.activeInHierarchy()) return;
  if (Graphic* g = o.getComponent<Graphic>(); g && g->canvas_ == this && g->enabled()) g->depth_ = next++;
  for (Transform* child : o.transform().children()) number(child->object(), next);
}

void Canvas::refresh() {
  const std::int64_t frame = Time::frameCount();
  if (!dirty_ && frame == refreshedFrame_) return;
  refreshedFrame_ = frame;
  dirty_ = false;
  // Graphics the walk doesn't reach keep -1.
  for (Graphic* g : graphics_) g->depth_ = -1;
  int next = 0;
  number(object(), next);
  for (Graphic* g : graphics_)
    if (g->depth_ >= 0) {
      if (PanelRect* r = g->rect()) {
        g->frame_ = r->frame();
      } else {
        g->frame_ = PanelRect::Frame{};
        g->frame_.min = {1, 1};  // an empty rectangle: contains nothing
        g->frame_.max = {0, 0};
      }
    }
}

}  // namespace engine
