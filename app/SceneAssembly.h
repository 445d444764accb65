#pragma once
// The stand-in for the scene file: creates the application's objects and components, sets their
// fields and binds the panel controls to component operations.
#include "app/AppOptions.h"
#include "engine/Scene.h"

namespace SceneAssembly {

void build(engine::Scene& scene, const AppOptions& options);

}  // namespace SceneAssembly
