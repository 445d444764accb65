// The headset interface: pointing and input devices, then panels and feedback, then voice control
// and diagnostics.
#include "app/AppOptions.h"
#include "app/SceneParts.h"
#include "engine/Scene.h"

namespace SceneParts {

void buildInterface(engine::Scene& scene, const AppOptions& options) {
  buildPointing(scene, options);
  buildPanels(scene, options);
  buildVoiceAndDiagnostics(scene, options);
}

}  // namespace SceneParts
