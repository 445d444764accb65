/*
 * Stores the polyline's points; reads and writes are checked against the current count, so
 * setPositionCount must grow the line before setPosition can fill it, or the point is lost.
 */
#include "engine/LineRenderer.h"

namespace engine {

void LineRenderer::setPositionCount(int count) {
  positions_.resize(static_cast<std::size_t>(count < 0 ? 0 : count), Vector3::zero());
}

void LineRenderer::setPosition(int index, const Vector3& position) {
  if (index < 0 || index >= positionCount()) return;
  positions_[static_cast<std::size_t>(index)] = position;
}

Vector3 LineRenderer::getPosition(int index) const {
  if (index < 0 || index >= positionCount()) return Vector3::zero();
  return positions_[static_cast<std::size_t>(index)];
}

}  // namespace engine
