#pragma once
// Shows a mesh with a material; the shared material is what other parts read (the main texture of
// a screen that shows a camera's render texture).
#include <memory>

#include "engine/Scene.h"
#include "engine/physics/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine {

class MeshRenderer : public Renderer {
  ENGINE_COMPONENT(MeshRenderer)
 public:
  std::shared_ptr<const Mesh> mesh;
};

}  // namespace engine
