/*
 * Makes this renderer's own material on the first call and returns the same object afterwards;
 * later changes to the shared material do not reach a copy already made.
 */
#include "engine/materials/Renderer.h"

namespace engine {

MaterialProperties& Renderer::material() {
  if (!instance_) {
    instance_ = sharedMaterial_ ? std::make_unique<MaterialProperties>(*sharedMaterial_)
                                : std::make_unique<MaterialProperties>();
    instance_->setName(instance_->name() + " (Instance)");
  }
  return *instance_;
}

}  // namespace engine
