#pragma once
// A renderer of a skinned mesh whose blend shapes (morph targets) are weighted 0 to 100 each.
// The shape count comes from the mesh asset; a weight for an index the mesh lacks is ignored.
#include <string>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

class SkinnedMeshRenderer : public Renderer {
  ENGINE_COMPONENT(SkinnedMeshRenderer)
 public:
  std::string meshName;

  int blendShapeCount() const { return static_cast<int>(weights_.size()); }
  // The mesh's shapes, each starting at weight 0.
  void setBlendShapeCount(int count) { weights_.assign(count > 0 ? static_cast<std::size_t>(count) : 0u, 0.0f); }
  void setBlendShapeWeight(int index, float weight) {
    if (index >= 0 && index < blendShapeCount()) weights_[static_cast<std::size_t>(index)] = weight;
  }
  // 0 for an index the mesh lacks.
  float getBlendShapeWeight(int index) const {
    return index >= 0 && index < blendShapeCount() ? weights_[static_cast<std::size_t>(index)] : 0.0f;
  }

 private:
  std::vector<float> weights_;
};

}  // namespace engine
