#pragma once
// A renderer that shows its object with a material. Several renderers may share one material (an
// asset); `material()` gives this renderer a copy of its own on first use, so that changing it
// changes no other object, as per-object feedback (a hand's pinch light) needs.
#include <memory>

#include "engine/Scene.h"
#include "engine/materials/MaterialProperties.h"

namespace engine {

class Renderer : public Component {
  ENGINE_COMPONENT(Renderer)
 public:
  Renderer() = default;
  // A cloned object's renderer shares the asset, not the original's own instance.
  Renderer(const Renderer& other) : Component(other), sharedMaterial_(other.sharedMaterial_) {}

  const std::shared_ptr<MaterialProperties>& sharedMaterial() const { return sharedMaterial_; }
  void setSharedMaterial(std::shared_ptr<MaterialProperties> material) {
    sharedMaterial_ = std::move(material);
    instance_.reset();
  }
  // This renderer's own material: a copy of the shared one (or a new empty one) made on first use.
  MaterialProperties& material();
  bool hasOwnMaterial() const { return instance_ != nullptr; }

 private:
  std::shared_ptr<MaterialProperties> sharedMaterial_;
  std::unique_ptr<MaterialProperties> instance_;
};

}  // namespace engine
