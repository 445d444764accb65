#pragma once
// A drawn polyline: its points in world space and its colour along the line. Up to kMaxPoints
// points, held inline, so that setting them every frame allocates nothing.
#include <array>
#include <cstddef>

#include "engine/Scene.h"
#include "engine/render/Gradient.h"

namespace engine {

class LineRenderer : public Component {
  ENGINE_COMPONENT(LineRenderer)
 public:
  static constexpr std::size_t kMaxPoints = 16;

  int positionCount() const { return static_cast<int>(count_); }
  void setPositionCount(int count) { count_ = count < 0 ? 0 : (static_cast<std::size_t>(count) > kMaxPoints ? kMaxPoints : static_cast<std::size_t>(count)); }
  void setPosition(int index, const Vector3& p) {
    if (index >= 0 && static_cast<std::size_t>(index) < count_) points_[static_cast<std::size_t>(index)] = p;
  }
  Vector3 getPosition(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < count_ ? points_[static_cast<std::size_t>(index)] : Vector3{0, 0, 0};
  }

  Gradient colorGradient;
  float startWidth = 0.005f;
  float endWidth = 0.005f;

 private:
  std::array<Vector3, kMaxPoints> points_{};
  std::size_t count_ = 0;
};

}  // namespace engine
