// Pointing: the XR rig with the head ray, two controller rays and two tracked hands, the event
// system with the tracked-device UI input module, the application's panels drawn by a panel camera
// into a render texture shown on a screen in front of the wearer, the custom hand and head input
// devices, and the interaction-mode manager that switches the rays by the input kind.
#include <memory>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/PanelGridLayout.h"
#include "app/PointingConsole.h"
#include "app/SceneParts.h"
#include "engine/Scene.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/EventSystem.h"
#include "engine/physics/Mesh.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/xr/XRInteractorLineVisual.h"
#include "engine/xr/XRRayInteractor.h"
#include "engine/xr/XRUIInputModule.h"
#include "interface/devices/HandSupport.h"
#include "interface/devices/HeadSupport.h"
#include "interface/pointing/HandController.h"
#include "interface/pointing/InteractionModeManager.h"
#include "interface/pointing/RayHitPoint.h"
#include "interface/pointing/RenderTargetGraphicRaycaster.h"
#include "interface/pointing/XRUIHoverState.h"

using namespace engine;

namespace SceneParts {
namespace {

// The screen that shows the panels lies on a layer of its own, which the cursors and the panel
// raycaster search.
constexpr int kScreenLayer = 8;
// Far below the wearer, out of the way of every ray: the panels as the panel camera sees them.
const Vector3 kHiddenCanvasPosition{0, -10000, 0};

SceneObject& buildRay(Scene& scene, SceneObject& parent, const std::string& name, const Vector3& position,
                      const std::vector<std::string>& selectBindings, bool withCursor) {
  SceneObject& ray = scene.create(name, &parent);
  ray.transform().setLocalPosition(position);
  auto& interactor = ray.addComponent<XRRayInteractor>();
  interactor.maxRaycastDistance = 10.0f;
  if (!selectBindings.empty()) interactor.setSelectBindings(selectBindings);
  ray.addComponent<LineRenderer>();
  ray.addComponent<XRInteractorLineVisual>();
  ray.addComponent<XRUIHoverState>();
  if (withCursor) {
    SceneObject& dot = scene.create(name + " Cursor");
    auto& cursor = ray.addComponent<uikit::RayHitPoint>();
    cursor.UIPoint = Ref<SceneObject>(&dot);
    cursor.OverlayLayerMask = LayerMask::of(kScreenLayer);
    auto& link = ray.addComponent<HandController>();
    link.hitPoint = Ref<uikit::RayHitPoint>(&cursor);
    SceneObject& model = scene.create("Model", &ray);
    link.model = Ref<SceneObject>(&model);
  }
  return ray;
}

}  // namespace

void buildPointing(Scene& scene, const AppOptions& /*options*/) {
  PointingConsole::registerCommands();

  SceneObject& eventSystem = scene.create("EventSystem");
  eventSystem.addComponent<EventSystem>();
  eventSystem.addComponent<XRUIInputModule>();

  // The panels, drawn into a 1920 x 1080 render texture by an orthographic camera in front of them.
  auto texture = std::make_shared<Texture>(Texture{"PanelTexture", 1920, 1080});
  SceneObject& panelCamera = scene.create("PanelCamera");
  auto& camera = panelCamera.addComponent<Camera>();
  camera.orthographic = true;
  camera.orthographicSize = PanelGridLayout::kHeight / 2;
  camera.targetTexture = texture;
  panelCamera.transform().setPosition(kHiddenCanvasPosition + Vector3{0, 0, -100});

  SceneObject* canvasObject = scene.find("Canvas");
  if (!canvasObject) canvasObject = &scene.create("Canvas");
  canvasObject->transform().setPosition(kHiddenCanvasPosition);
  auto& canvas = canvasObject->addComponent<Canvas>();
  canvas.renderMode = RenderMode::ScreenSpaceCamera;
  canvas.worldCamera = Ref<Camera>(&camera);
  canvasObject->addComponent<PanelGridLayout>();

  // The screen: 1.6 m x 0.9 m, 2 m in front of the wearer's head, facing them.
  SceneObject& screen = scene.create("PanelScreen");
  screen.setLayer(kScreenLayer);
  screen.transform().setPosition({0, 1.5f, 2.0f});
  auto mesh = Mesh::grid(1.6f, 0.9f, 50, 20);
  screen.addComponent<MeshCollider>().sharedMesh = mesh;
  auto& renderer = screen.addComponent<MeshRenderer>();
  renderer.mesh = mesh;
  renderer.sharedMaterial = std::make_shared<Material>(Material{"PanelScreen", texture, Color::white(), {}, {}});
  auto& raycaster = canvasObject->addComponent<uikit::ui::RenderTargetGraphicRaycaster>();
  raycaster.TargetScreen = Ref<SceneObject>(&screen);
  raycaster.OverlayLayerMask = LayerMask::of(kScreenLayer);

  // The rig: the head with its camera and gaze ray, the controllers, the hands with a ray each.
  SceneObject& origin = scene.create("XR Origin");
  SceneObject& head = scene.create("Main Camera", &origin);
  head.transform().setLocalPosition({0, 1.6f, 0});
  head.addComponent<Camera>().isMainCamera = true;
  const std::vector<std::string> pinches{"<HeadsetHandDevice>/leftPinch", "<HeadsetHandDevice>/rightPinch"};
  std::vector<std::string> headSelect{"<HeadsetHeadDevice>/confirm"};
  headSelect.insert(headSelect.end(), pinches.begin(), pinches.end());
  SceneObject& headRay = buildRay(scene, origin, "Head Ray", {0, 1.6f, 0}, headSelect, true);
  SceneObject& left = buildRay(scene, origin, "Left Controller", {-0.2f, 1.2f, 0.3f}, {}, true);
  SceneObject& right = buildRay(scene, origin, "Right Controller", {0.2f, 1.2f, 0.3f}, {}, true);
  SceneObject& leftHand = scene.create("Left Hand", &origin);
  leftHand.transform().setLocalPosition({-0.15f, 1.25f, 0.35f});
  buildRay(scene, leftHand, "Ray", {0, 0, 0}, {pinches[0]}, false);
  SceneObject& rightHand = scene.create("Right Hand", &origin);
  rightHand.transform().setLocalPosition({0.15f, 1.25f, 0.35f});
  buildRay(scene, rightHand, "Ray", {0, 0, 0}, {pinches[1]}, false);

  SceneObject& devices = scene.create("InputDevices");
  devices.addComponent<HandSupport>();
  devices.addComponent<HeadSupport>();

  // Its links are in place before it is created (it keeps the rig across scene loads then).
  SceneObject& managerObject = scene.create("InteractionModeManager");
  managerObject.setActive(false);
  auto& manager = managerObject.addComponent<InteractionModeManager>();
  manager.headController = Ref<SceneObject>(&headRay);
  manager.leftController = Ref<SceneObject>(&left);
  manager.rightController = Ref<SceneObject>(&right);
  manager.leftHand = Ref<SceneObject>(&leftHand);
  manager.rightHand = Ref<SceneObject>(&rightHand);
  manager.xrOrigin = Ref<SceneObject>(&origin);
  managerObject.setActive(true);
}

}  // namespace SceneParts
