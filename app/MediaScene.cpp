#include "app/SceneParts.h"

namespace SceneParts {

void buildMedia(engine::Scene& /*scene*/, const AppOptions& /*options*/) {}

}  // namespace SceneParts
