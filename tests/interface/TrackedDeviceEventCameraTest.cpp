// The tracked-device panel raycaster that hands its event camera to the XR UI input module first.
#include <gtest/gtest.h>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/PanelRect.h"
#include "engine/render/Camera.h"
#include "engine/xr/XRRayInteractor.h"
#include "engine/xr/XRUIInputModule.h"
#include "interface/pointing/TrackedDeviceGraphicRaycasterEventCamera.h"
#include "tests/support/EngineFixture.h"

namespace {

using namespace engine;

// Sets up a world panel with its own camera, a main camera and a ray, then lets frames run so that
// the module drives the raycaster without a direct call. Afterwards the module's camera must be
// the panel's, and the ray's current result the ordinary hit.
class TrackedDeviceEventCameraTest : public testing_support::EngineFixture {};

TEST_F(TrackedDeviceEventCameraTest, TheModulesCameraBecomesThePanelsCameraAndTheRaycastIsTheUsualOne) {
  SceneObject& events = scene().create("EventSystem");
  events.addComponent<EventSystem>();
  auto& module = events.addComponent<XRUIInputModule>();
  Camera& main = scene().create("Main").addComponent<Camera>();
  // Differs from the panel's camera, so the check on uiCamera can tell the two apart.
  main.isMainCamera = true;
  SceneObject& panelCameraObject = scene().create("PanelCamera");
  Camera& panelCamera = panelCameraObject.addComponent<Camera>();
  panelCameraObject.transform().setPosition({0, 0, 1});

  SceneObject& panel = scene().create("Panel");
  panel.transform().setPosition({0, 0, 3});
  panel.transform().setLocalScale({0.01f, 0.01f, 0.01f});
  auto& canvas = panel.addComponent<Canvas>();
  canvas.worldCamera = Ref<Camera>(&panelCamera);
  // 100 units at a scale of 0.01 make a panel 1 m wide and high.
  panel.addComponent<PanelRect>().size = {100, 100};
  panel.addComponent<Graphic>();
  panel.addComponent<TrackedDeviceGraphicRaycasterEventCamera>();
  auto& ray = scene().create("Ray").addComponent<XRRayInteractor>();
  frames(2);

  EXPECT_EQ(module.uiCamera.get(), &panelCamera);
  RaycastResult r;
  ASSERT_TRUE(ray.tryGetCurrentUIRaycastResult(r));
  EXPECT_EQ(r.gameObject.get(), &panel);
  // Measured along the ray from the origin to z = 3; from the panel camera at z = 1 it would be 2.
  EXPECT_NEAR(r.distance, 3.0f, 1e-4);
  // Its screen position is in the panel camera's image: the centre, 2 m in front of it.
  EXPECT_NEAR(r.screenPosition.x, 960, 1e-2);
  EXPECT_NEAR(r.screenPosition.y, 540, 1e-2);
}

}  // namespace
