#pragma once
// The scene is assembled subsystem by subsystem, in this order: storage first (the database is
// open before anyone reads a setting) with the collection server's clients, then tracking, then
// the media recorders, then the collection session and the bootstrap, then the upload; after them
// the interface, the remote camera stream and the time clients.
#include "app/AppOptions.h"
#include "engine/Scene.h"

namespace SceneParts {

void buildStorage(engine::Scene& scene, const AppOptions& options);
void buildServer(engine::Scene& scene, const AppOptions& options);
void buildTracking(engine::Scene& scene, const AppOptions& options);
void buildMedia(engine::Scene& scene, const AppOptions& options);
void buildSession(engine::Scene& scene, const AppOptions& options);
// Last of the recording road: it hands the upload the session's and the recorders' state.
void buildUpload(engine::Scene& scene, const AppOptions& options);
// The headset interface (pointing, panels and feedback, voice and diagnostics), the remote camera
// stream and the time clients: each calls no other part but the interface's voice control, which
// starts and stops the session's recordings.
void buildInterface(engine::Scene& scene, const AppOptions& options);
void buildStream(engine::Scene& scene, const AppOptions& options);
void buildTimeSync(engine::Scene& scene, const AppOptions& options);

// Tracking is assembled in two steps, after the vendor's frame step is attached: the state every
// record reads (tracker settings, the preview rig and the robot models, the robot console, all
// under "Canvas" where they are panels), then what samples, sends and shows it (the tracking
// blocks, the camera adapter unless the scene has one, the UDP sender, the tick). Tests that bring
// a sender or a tick of their own build the first step alone.
void buildTrackingState(engine::Scene& scene, const AppOptions& options);
void buildTrackingStream(engine::Scene& scene, const AppOptions& options);

// The interface is assembled in three groups, each in a file of its own.
void buildPointing(engine::Scene& scene, const AppOptions& options);
void buildPanels(engine::Scene& scene, const AppOptions& options);
void buildVoiceAndDiagnostics(engine::Scene& scene, const AppOptions& options);

}  // namespace SceneParts
