#pragma once
// A tracked pointing device as the UI input module sees it each frame: the device's pose, whether
// it selects, the points of its ray, and what the ray found on the panels.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/Math.h"
#include "engine/canvas/RaycastResult.h"
#include "engine/physics/Ray.h"

namespace engine {

struct TrackedDeviceModel {
  static constexpr std::size_t kMaxRayPoints = 8;

  int pointerId = 0;
  Vector3 position{0, 0, 0};
  Quaternion orientation{0, 0, 0, 1};
  bool select = false;
  std::int32_t raycastLayerMask = LayerMask::kEverything;
  float maxRaycastDistance = 30.0f;
  // The ray as a polyline: point 0 is the origin.
  std::array<Vector3, kMaxRayPoints> raycastPoints{};
  std::size_t raycastPointCount = 0;
  RaycastResult currentRaycast;
  int currentRaycastEndpointIndex = 0;
};

}  // namespace engine
