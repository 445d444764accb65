#include "app/SceneParts.h"

namespace SceneParts {

void buildTracking(engine::Scene& /*scene*/, const AppOptions& /*options*/) {}

}  // namespace SceneParts
