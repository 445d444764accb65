#include "engine/canvas/Graphic.h"

#include "engine/canvas/Canvas.h"

namespace engine {

void Graphic::onEnabled() {
  if (canvas_) canvas_->markDirty();
  Canvas* c = getComponentInParent<Canvas>();
  if (c && c != canvas_) {
    if (canvas_) canvas_->unregisterGraphic(*this);
    c->registerGraphic(*this);
  }
}

// A switched-off graphic stays registered (it is simply not drawn: depth -1), like an element that
// comes back later; it leaves its canvas when destroyed.
void Graphic::onDisabled() {
  if (canvas_) canvas_->markDirty();
}

void Graphic::onDestroyed() {
  if (canvas_) canvas_->unregisterGraphic(*this);
}

}  // namespace engine
