/*
 * Keeps the anchored position in the transform alone, so there is no second copy to synchronise.
 */
#include "engine/layout/RectLayout.h"

namespace engine {

Vector2 RectLayout::anchoredPosition() const {
  const Vector3 p = transform().localPosition();
  return {p.x, p.y};
}

void RectLayout::setAnchoredPosition(const Vector2& position) {
  // The old z is carried over.
  const Vector3 p = transform().localPosition();
  transform().setLocalPosition({position.x, position.y, p.z});
}

}  // namespace engine
