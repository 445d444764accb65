#pragma once
// A drawn polyline, kept as data: its points in world space, its width at each end and its colour
// along the line. Nothing is drawn on this machine; what a renderer would draw is what the fields
// hold, so that tests and the console can read it. Room for 16 points is taken at construction, so
// that setting the points of a short line every frame allocates nothing.
#include <cstddef>
#include <vector>

#include "engine/Scene.h"
#include "engine/render/Gradient.h"

namespace engine {

class LineRenderer : public Component {
  ENGINE_COMPONENT(LineRenderer)
 public:
  static constexpr std::size_t kReservedPoints = 16;

  LineRenderer() { positions_.reserve(kReservedPoints); }
  LineRenderer(const LineRenderer& other) : Component(other), colorGradient(other.colorGradient), startWidth(other.startWidth),
                                            endWidth(other.endWidth), positions_(other.positions_) {
    positions_.reserve(kReservedPoints);
  }

  int positionCount() const { return static_cast<int>(positions_.size()); }
  // New points start at the origin; points beyond the new count are dropped. A negative count is 0.
  void setPositionCount(int count) { positions_.resize(static_cast<std::size_t>(count < 0 ? 0 : count), Vector3{0, 0, 0}); }
  // Out-of-range indices are ignored (set) or read as the origin (get).
  void setPosition(int index, const Vector3& p) {
    if (index >= 0 && index < positionCount()) positions_[static_cast<std::size_t>(index)] = p;
  }
  Vector3 getPosition(int index) const { return index >= 0 && index < positionCount() ? positions_[static_cast<std::size_t>(index)] : Vector3{0, 0, 0}; }
  const std::vector<Vector3>& positions() const { return positions_; }

  // A gradient from `start` to `end`; the ends read back through startColor and endColor.
  void setColors(const Color& start, const Color& end) { colorGradient = Gradient::between(start, end); }
  Color startColor() const { return colorGradient.evaluate(0); }
  Color endColor() const { return colorGradient.evaluate(1); }

  Gradient colorGradient;
  float startWidth = 0.005f;
  float endWidth = 0.005f;

 private:
  std::vector<Vector3> positions_;
};

}  // namespace engine
