/*
 * Creates the shared "Canvas" object, runs the part builders in turn and finishes with the
 * operator console. Canvas has to come first: buildSession() looks it up by name and dereferences
 * the result unchecked.
 */
#include "app/SceneAssembly.h"

#include "app/OperatorConsole.h"
#include "app/SceneParts.h"
#include "engine/panels/CanvasGroup.h"

using namespace engine;

namespace SceneAssembly {

void build(Scene& scene, const AppOptions& options) {
  SceneObject& canvas = scene.create("Canvas");
  canvas.addComponent<CanvasGroup>();

  SceneParts::buildStorage(scene, options);
  SceneParts::buildServer(scene, options);
  SceneParts::buildTracking(scene, options);
  SceneParts::buildMedia(scene, options);
  SceneParts::buildSession(scene, options);
  SceneParts::buildUpload(scene, options);
  SceneParts::buildInterface(scene, options);
  SceneParts::buildStream(scene, options);
  SceneParts::buildTimeSync(scene, options);

  SceneObject& consoleObject = scene.create("OperatorConsole");
  auto& console = consoleObject.addComponent<OperatorConsole>();
  scene.keepAcrossReload(consoleObject);
  // The script is handed over last, when the parts' builders have all run.
  if (!options.script.empty()) console.loadScript(options.script);
  console.readStandardInput(options.readStdin);
}

}  // namespace SceneAssembly
