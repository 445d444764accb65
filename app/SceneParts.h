#pragma once
// The scene is assembled subsystem by subsystem, in this order: storage first (the database is
// open before anyone reads a setting) with the collection server's clients, then tracking, then
// the media recorders, then the collection session and the bootstrap.
#include "app/AppOptions.h"
#include "engine/Scene.h"

namespace SceneParts {

void buildStorage(engine::Scene& scene, const AppOptions& options);
void buildServer(engine::Scene& scene, const AppOptions& options);
void buildTracking(engine::Scene& scene, const AppOptions& options);
void buildMedia(engine::Scene& scene, const AppOptions& options);
void buildSession(engine::Scene& scene, const AppOptions& options);
// Last: it hands the upload the session's and the recorders' state.
void buildUpload(engine::Scene& scene, const AppOptions& options);

}  // namespace SceneParts
