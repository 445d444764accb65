#pragma once
// The pointer event data of a tracked pointing device: a pointer whose position comes from a ray in
// the world rather than a screen point.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/canvas/PointerEventData.h"
#include "engine/xr/TrackedDeviceModel.h"

namespace engine {

class IUIInteractor;

class TrackedDeviceEventData : public PointerEventData {
 public:
  IUIInteractor* interactor = nullptr;
  std::array<Vector3, TrackedDeviceModel::kMaxRayPoints> rayPoints{};
  std::size_t rayPointCount = 0;
  // The segment of the ray that hit (1 for the first), 0 for none.
  int rayHitIndex = 0;
  std::int32_t layerMask = LayerMask::kEverything;
};

}  // namespace engine
