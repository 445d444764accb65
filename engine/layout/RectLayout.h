#pragma once
// The rectangle of a panel element inside its parent's rectangle: anchors (fractions of the
// parent's size, (0, 0) its lower left), a pivot (fraction of its own size), the anchored position
// (the pivot's offset from the anchor point) and its size. The object's local position follows
// the anchored position, so tweens of the local position move the element as a panel would.
#include "engine/Math.h"
#include "engine/Scene.h"

namespace engine {

class RectLayout : public Component {
  ENGINE_COMPONENT(RectLayout)
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 size{100, 100};

  float width() const { return size.x; }
  float height() const { return size.y; }

  // Read from and written to the object's local x and y.
  Vector2 anchoredPosition() const;
  void setAnchoredPosition(const Vector2& position);
};

}  // namespace engine
