// One tracked-device raycast of a render-texture panel's raycaster: the ray hits the screen mesh,
// the texture coordinate becomes a pixel, and every graphic of the panel is tested at that pixel.
//   RenderTextureRaycast/G/T   G graphics on the panel, a screen mesh of T triangles: time per
//                              raycast (goal: under 20 us for 1000 graphics on 2000 triangles) and
//                              heap allocations per raycast after warm-up ("allocs", goal 0).
//   .../refresh:1              the same, as the first raycast of a frame: the panel recomputes its
//                              graphics' depths and world rectangles first (once per frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/PanelRect.h"
#include "engine/physics/Mesh.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/xr/TrackedDeviceEventData.h"
#include "engine/xr/XRRayInteractor.h"
#include "engine/xr/XRUIInputModule.h"
#include "interface/pointing/RenderTargetGraphicRaycaster.h"
#include "tests/support/AllocationCounter.h"

namespace allocations = testing_support::allocations;

namespace {

using namespace engine;

void RenderTextureRaycast(benchmark::State& state) {
  const int graphics = static_cast<int>(state.range(0));
  const int triangles = static_cast<int>(state.range(1));
  const bool refresh = state.range(2) != 0;
  Log::setConsoleLevel(LogType::Error);
  Engine engine;
  Scene& scene = engine.scene();

  SceneObject& events = scene.create("EventSystem");
  events.addComponent<EventSystem>();
  auto& module = events.addComponent<XRUIInputModule>();

  auto texture = std::make_shared<Texture>(Texture{"PanelTexture", 1920, 1080});
  SceneObject& camObject = scene.create("PanelCamera");
  auto& camera = camObject.addComponent<Camera>();
  camera.orthographic = true;
  camera.orthographicSize = 540;
  camera.targetTexture = texture;
  camObject.transform().setPosition({0, -1000, -100});

  SceneObject& canvasObject = scene.create("Canvas");
  canvasObject.transform().setPosition({0, -1000, 0});
  auto& canvas = canvasObject.addComponent<Canvas>();
  canvas.renderMode = RenderMode::ScreenSpaceCamera;
  canvas.worldCamera = Ref<Camera>(&camera);
  // A grid of small elements over the whole image, a few of them under the pointer.
  for (int i = 0; i < graphics; ++i) {
    SceneObject& g = scene.create("Element", &canvasObject);
    g.addComponent<PanelRect>().size = {60, 40};
    g.addComponent<Graphic>();
    const float x = static_cast<float>((i * 37) % 1920) - 960;
    const float y = static_cast<float>((i * 53) % 1080) - 540;
    g.transform().setLocalPosition({x, y, 0});
  }

  SceneObject& screen = scene.create("Screen");
  screen.setLayer(8);
  screen.transform().setPosition({0, 1.5f, 2});
  auto mesh = triangles <= 2 ? Mesh::quad(1.6f, 0.9f) : Mesh::grid(1.6f, 0.9f, 50, triangles / 100);
  screen.addComponent<MeshCollider>().sharedMesh = mesh;
  auto& renderer = screen.addComponent<MeshRenderer>();
  renderer.sharedMaterial = std::make_shared<Material>();
  renderer.sharedMaterial->mainTexture = texture;

  auto& raycaster = canvasObject.addComponent<uikit::ui::RenderTargetGraphicRaycaster>();
  raycaster.TargetScreen = Ref<SceneObject>(&screen);
  raycaster.OverlayLayerMask = LayerMask::of(8);

  SceneObject& rayObject = scene.create("Ray");
  rayObject.transform().setPosition({0, 1.5f, 0});
  rayObject.transform().setRotation(Quaternion::lookRotation(Vector3{0.13f, 0.07f, 2}));
  auto& ray = rayObject.addComponent<XRRayInteractor>();
  engine.stepFrames(3, 1.0 / 60);  // the module's model of the ray, the canvas's refresh

  TrackedDeviceEventData data;
  data.currentInputModule = &module;
  data.interactor = &ray;
  std::vector<RaycastResult> results;
  results.reserve(graphics);
  raycaster.raycast(data, results);  // warm-up
  results.clear();

  allocations::reset();
  allocations::startCounting();
  for (auto _ : state) {
    if (refresh) canvas.markDirty();
    raycaster.raycast(data, results);
    benchmark::DoNotOptimize(results.data());
    results.clear();
  }
  allocations::stopCounting();
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations::counted()) / static_cast<double>(state.iterations()));
  state.counters["triangles"] = mesh->triangleCount();
}

BENCHMARK(RenderTextureRaycast)
    ->ArgsProduct({{10, 100, 1000}, {2, 2000}, {0, 1}})
    ->ArgNames({"graphics", "triangles", "refresh"})
    ->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
