#include "app/SceneParts.h"

namespace SceneParts {

void buildStorage(engine::Scene& /*scene*/, const AppOptions& /*options*/) {}

}  // namespace SceneParts
