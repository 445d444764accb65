#pragma once
// A ray and what a physics raycast reports about the nearest collider it meets.
#include <cstdint>

#include "engine/Math.h"

namespace engine {

class Collider;

struct Ray {
  Vector3 origin{0, 0, 0};
  Vector3 direction{0, 0, 1};  // unit length where a distance is read off it
  Vector3 at(float t) const { return origin + direction * t; }
};

// Layers are 0..31; a mask holds one bit per layer.
struct LayerMask {
  static constexpr std::int32_t kEverything = -1;
  static constexpr int kIgnoreRaycastLayer = 2;
  // Every layer but the one kept out of raycasts by default.
  static constexpr std::int32_t kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
  static constexpr std::int32_t of(int layer) { return layer >= 0 && layer < 32 ? (1 << layer) : 0; }
  static constexpr bool contains(std::int32_t mask, int layer) { return (mask & of(layer)) != 0; }
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vector3 point{0, 0, 0};
  Vector3 normal{0, 0, 0};
  float distance = 0;
  // Mesh hits only: the weights of the hit triangle's three corners, that triangle, and the
  // texture coordinate blended from its corners' coordinates. Zero for other colliders.
  Vector3 barycentricCoordinate{0, 0, 0};
  int triangleIndex = -1;
  Vector2 textureCoord{0, 0};
};

}  // namespace engine
