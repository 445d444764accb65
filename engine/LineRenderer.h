#pragma once
// A line-drawing component, kept as data: a polyline of world-space points with a width and a
// colour at each end. Nothing is drawn on this machine; what a renderer would draw is what the
// fields hold, so that tests and the console can read it.
#include <vector>

#include "engine/Math.h"
#include "engine/Scene.h"

namespace engine {

class LineRenderer : public Component {
  ENGINE_COMPONENT(LineRenderer)
 public:
  float startWidth = 1.0f;
  float endWidth = 1.0f;
  Color startColor = Color::white();
  Color endColor = Color::white();

  int positionCount() const { return static_cast<int>(positions_.size()); }
  // New points start at the origin; points beyond the new count are dropped. A negative count is 0.
  void setPositionCount(int count);
  // Out-of-range indices are ignored (set) or read as the origin (get).
  void setPosition(int index, const Vector3& position);
  Vector3 getPosition(int index) const;
  const std::vector<Vector3>& positions() const { return positions_; }

 private:
  std::vector<Vector3> positions_;
};

}  // namespace engine
