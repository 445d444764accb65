#include "app/AppOptions.h"
#include "app/SceneParts.h"
#include "engine/Scene.h"

namespace SceneParts {

void buildVoiceAndDiagnostics(engine::Scene& /*scene*/, const AppOptions& /*options*/) {}

}  // namespace SceneParts
