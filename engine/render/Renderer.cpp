/*
 * Copies the shared material, or starts from a blank one, once; later calls return that instance.
 */
#include "engine/render/Renderer.h"

namespace engine {

Material& Renderer::material() {
  if (!instance_) {
    instance_ = sharedMaterial ? std::make_unique<Material>(*sharedMaterial) : std::make_unique<Material>();
    instance_->name += " (Instance)";
  }
  return *instance_;
}

}  // namespace engine
