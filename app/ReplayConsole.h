#pragma once
// Console commands for the developer's shortcuts of the tracking scene: pressing keyboard keys
// (the Q key plays the recorded tracking file on the preview rig and starts the undistortion tool).
namespace SceneParts {

void addReplayConsole();

}  // namespace SceneParts
