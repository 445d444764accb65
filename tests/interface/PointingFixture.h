#pragma once
// A small pointing scene: an event system with the tracked-device UI input module, a panel drawn
// by a 1920 x 1080 panel camera into a render texture, three overlapping graphics on it (Back,
// Middle, Front, drawn in that order; Front is a button), the screen that shows the texture (a
// textured quad or a 2000-triangle mesh, 1.6 m x 0.9 m, 2 m ahead) and one ray interactor at
// (0, 1.5, 0) looking at the screen's centre.
#include <memory>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/PanelRect.h"
#include "engine/panels/Button.h"
#include "engine/physics/Mesh.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/xr/XRRayInteractor.h"
#include "engine/xr/XRUIInputModule.h"
#include "interface/pointing/RenderTargetGraphicRaycaster.h"
#include "tests/support/EngineFixture.h"

namespace pointing_test {

using namespace engine;

constexpr int kScreenLayer = 8;
const Vector3 kCanvasAt{0, -1000, 0};
const Vector3 kScreenAt{0, 1.5f, 2.0f};

struct PointingScene {
  SceneObject* events = nullptr;
  XRUIInputModule* module = nullptr;
  Camera* panelCamera = nullptr;
  SceneObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
  uikit::ui::RenderTargetGraphicRaycaster* raycaster = nullptr;
  SceneObject* back = nullptr;
  SceneObject* middle = nullptr;
  SceneObject* front = nullptr;
  Button* button = nullptr;
  SceneObject* screen = nullptr;
  XRRayInteractor* ray = nullptr;
  int clicks = 0;

  static SceneObject& graphic(Scene& scene, SceneObject& parent, const char* name, Vector2 size, Vector2 pixelCentre) {
    SceneObject& o = scene.create(name, &parent);
    o.addComponent<PanelRect>().size = size;
    o.addComponent<Graphic>();
    // Panel units are pixels; the canvas's centre is the image's centre.
    o.transform().setLocalPosition({pixelCentre.x - 960, pixelCentre.y - 540, 0});
    return o;
  }

  void build(Scene& scene, int screenTriangles = 2) {
    events = &scene.create("EventSystem");
    events->addComponent<EventSystem>();
    module = &events->addComponent<XRUIInputModule>();

    auto texture = std::make_shared<Texture>(Texture{"PanelTexture", 1920, 1080});
    SceneObject& cam = scene.create("PanelCamera");
    panelCamera = &cam.addComponent<Camera>();
    panelCamera->orthographic = true;
    panelCamera->orthographicSize = 540;
    panelCamera->targetTexture = texture;
    cam.transform().setPosition(kCanvasAt + Vector3{0, 0, -100});

    canvasObject = &scene.create("Canvas");
    canvasObject->transform().setPosition(kCanvasAt);
    canvas = &canvasObject->addComponent<Canvas>();
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = Ref<Camera>(panelCamera);
    canvas->sortingLayerID = 3;
    canvas->sortingOrder = 7;
    back = &graphic(scene, *canvasObject, "Back", {800, 600}, {960, 540});
    middle = &graphic(scene, *canvasObject, "Middle", {400, 300}, {960, 540});
    front = &graphic(scene, *canvasObject, "Front", {200, 150}, {960, 540});
    button = &front->addComponent<Button>();
    button->onClick().addListener([this] { ++clicks; });

    screen = &scene.create("Screen");
    screen->setLayer(kScreenLayer);
    screen->transform().setPosition(kScreenAt);
    auto mesh = screenTriangles == 2 ? Mesh::quad(1.6f, 0.9f) : Mesh::grid(1.6f, 0.9f, 50, 20);
    screen->addComponent<MeshCollider>().sharedMesh = mesh;
    auto& renderer = screen->addComponent<MeshRenderer>();
    renderer.mesh = mesh;
    renderer.sharedMaterial = std::make_shared<Material>();
    renderer.sharedMaterial->mainTexture = texture;

    raycaster = &canvasObject->addComponent<uikit::ui::RenderTargetGraphicRaycaster>();
    raycaster->TargetScreen = Ref<SceneObject>(screen);
    raycaster->OverlayLayerMask = LayerMask::of(kScreenLayer);

    ray = &addRay(scene, "Ray", {0, 1.5f, 0});
  }

  static XRRayInteractor& addRay(Scene& scene, const char* name, const Vector3& at) {
    SceneObject& o = scene.create(name);
    o.transform().setPosition(at);
    return o.addComponent<XRRayInteractor>();
  }

  // Turns the ray towards the screen point with texture coordinate (u, v).
  static void aimAtTexture(XRRayInteractor& r, float u, float v) {
    const Vector3 target = kScreenAt + Vector3{(u - 0.5f) * 1.6f, (v - 0.5f) * 0.9f, 0};
    aimAt(r, target);
  }
  static void aimAt(XRRayInteractor& r, const Vector3& target) {
    r.transform().setRotation(Quaternion::lookRotation(target - r.transform().position()));
  }

  // Puts the panel itself 5 m ahead in the world (1 mm per pixel), its camera just behind it, and
  // the screen out of the way: rays then meet the panel's own graphics.
  void placePanelInWorld() {
    canvasObject->transform().setPosition({0, 1.5f, 5});
    canvasObject->transform().setLocalScale({0.001f, 0.001f, 0.001f});
    panelCamera->transform().setPosition({0, 1.5f, 4.9f});
    panelCamera->orthographicSize = 0.54f;
    screen->transform().setPosition({100, 0, 0});
    canvas->markDirty();
  }
};

}  // namespace pointing_test
