// The collection server's REST client and its reply label.
//
//   ApiManager                              the REST client (a root object: it survives reloads)
//   Canvas/ApiPanel/httpCallback            the label with page 1's reply or the error
#include "app/AppOptions.h"
#include "engine/Scene.h"
#include "engine/panels/Text.h"
#include "storage/ApiManager.h"
#include "storage/ConnectionSettings.h"

using namespace engine;

namespace SceneParts {

void buildServer(Scene& scene, const AppOptions& /*options*/) {
  SceneObject* canvas = scene.find("Canvas");
  SceneObject& panel = scene.create("ApiPanel", canvas);
  auto& label = scene.create("httpCallback", &panel).addComponent<Text>();

  // A scene built again keeps the first client; the new copy removes itself.
  auto& api = scene.create("ApiManager").addComponent<ApiManager>();
  api.httpCallback = &label;
  // The stored base address, before the start-up request goes out.
  api.baseUrl = ConnectionSettings::ApiBaseUrl();
}

}  // namespace SceneParts
