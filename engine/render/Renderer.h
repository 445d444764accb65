#pragma once
// A renderer that shows its object with a material. Several renderers may share one material (an
// asset); `material()` gives this renderer a copy of its own, made on first use from the shared
// one of that moment, so that changing it changes no other object, as per-object feedback (a
// hand's pinch light) needs.
#include <memory>

#include "engine/Scene.h"
#include "engine/render/Material.h"

namespace engine {

class Renderer : public Component {
  ENGINE_COMPONENT(Renderer)
 public:
  Renderer() = default;
  // A cloned object's renderer shares the asset, not the original's own copy.
  Renderer(const Renderer& other) : Component(other), sharedMaterial(other.sharedMaterial) {}

  std::shared_ptr<Material> sharedMaterial;

  Material& material();
  bool hasOwnMaterial() const { return instance_ != nullptr; }

 private:
  std::unique_ptr<Material> instance_;
};

}  // namespace engine
