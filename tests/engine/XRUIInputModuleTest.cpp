// The tracked-device UI input module over a world-space panel: what the tracked-device raycaster
// reports for a ray (segments, occlusion, reversed graphics, screen positions), hover events,
// clicks, and the line colours of the ray's visual.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/EventSystem.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/PanelRect.h"
#include "engine/panels/Button.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/xr/TrackedDeviceGraphicRaycaster.h"
#include "engine/xr/XRInteractable.h"
#include "engine/xr/XRInteractorLineVisual.h"
#include "engine/xr/XRRayInteractor.h"
#include "engine/xr/XRUIInputModule.h"
#include "tests/support/EngineFixture.h"

namespace {

using namespace engine;

// A 1 m x 0.5 m world panel 3 m ahead (2 mm per unit), with a button on its left half, and a ray
// at the origin looking at the panel's centre.
class XRUIInputModuleTest : public testing_support::EngineFixture {
 protected:
  // In metres the panel covers x from -0.5 to 0.5 and y from -0.25 to 0.25. The button is 200
  // units wide and centred at -125, so it covers x from -0.45 to -0.05. The tests aim by these
  // numbers: x = -0.25 meets the button, 0 and 0.25 meet the bare panel, and y = 2 passes above
  // both.
  void SetUp() override {
    EngineFixture::SetUp();
    SceneObject& events = scene().create("EventSystem");
    events.addComponent<EventSystem>();
    module = &events.addComponent<XRUIInputModule>();
    SceneObject& cam = scene().create("Main Camera");
    camera = &cam.addComponent<Camera>();
    camera->isMainCamera = true;

    panel = &scene().create("Panel");
    panel->transform().setPosition({0, 0, 3});
    panel->transform().setLocalScale({0.002f, 0.002f, 0.002f});
    canvas = &panel->addComponent<Canvas>();
    panel->addComponent<PanelRect>().size = {500, 250};
    panel->addComponent<Graphic>();
    raycaster = &panel->addComponent<TrackedDeviceGraphicRaycaster>();
    SceneObject& b = scene().create("Button", panel);
    b.addComponent<PanelRect>().size = {200, 100};
    b.addComponent<Graphic>();
    b.transform().setLocalPosition({-125, 0, 0});
    button = &b.addComponent<Button>();
    button->onClick().addListener([this] { ++clicks; });

    SceneObject& r = scene().create("Ray");
    ray = &r.addComponent<XRRayInteractor>();
    // Both listeners are added before the first frame, so the hover that this frame starts is
    // recorded too.
    ray->uiHoverEntered.addListener([this](const UIHoverEventArgs& e) { hovers.push_back("+" + e.uiObject->name()); });
    ray->uiHoverExited.addListener([this](const UIHoverEventArgs& e) { hovers.push_back("-" + e.uiObject->name()); });
    frames(1);
  }
  // Turns the ray from where it stands now, so a test that moves the ray has to do so before
  // aiming. Tests run a frame afterwards so that the new direction is picked up.
  void aim(const Vector3& at) { ray->transform().setRotation(Quaternion::lookRotation(at - ray->transform().position())); }
  // Gives the name of the object under the ray, or "-" when there is no UI hit.
  std::string current() {
    RaycastResult r;
    return ray->tryGetCurrentUIRaycastResult(r) ? r.gameObject->name() : std::string("-");
  }

  // These point at components and objects of the scene, which SetUp fills in anew for each test.
  XRUIInputModule* module = nullptr;
  Camera* camera = nullptr;
  SceneObject* panel = nullptr;
  Canvas* canvas = nullptr;
  TrackedDeviceGraphicRaycaster* raycaster = nullptr;
  Button* button = nullptr;
  XRRayInteractor* ray = nullptr;
  int clicks = 0;
  // The hover events in the order they came: "+" and the name for entering, "-" and the name for
  // leaving.
  std::vector<std::string> hovers;
};

TEST_F(XRUIInputModuleTest, TheRayFindsTheTopmostGraphicWithItsDistanceAndScreenPosition) {
  aim({-0.25f, 0, 3});
  frames(1);
  RaycastResult r;
  ASSERT_TRUE(ray->tryGetCurrentUIRaycastResult(r));
  EXPECT_EQ(r.gameObject->name(), "Button");
  EXPECT_EQ(r.module, raycaster);
  // The distance runs along the slanted ray, about 3.01 m here, and is not the panel's depth of 3
  // m.
  EXPECT_NEAR(r.distance, Vector3::distance({0, 0, 0}, {-0.25f, 0, 3}), 1e-4);
  EXPECT_NEAR(r.worldPosition.x, -0.25f, 1e-4);
  // The screen position is the hit point seen through the main camera, not through the ray's own
  // origin.
  const Vector3 s = camera->worldToScreenPoint({-0.25f, 0, 3});
  EXPECT_NEAR(r.screenPosition.x, s.x, 1e-2);
  EXPECT_NEAR(r.screenPosition.y, s.y, 1e-2);
  EXPECT_EQ(module->eventData(*ray)->rayHitIndex, 1);
  aim({0.25f, 0, 3});
  frames(1);
  EXPECT_EQ(current(), "Panel");
  aim({0, 2, 3});
  frames(1);
  EXPECT_EQ(current(), "-");
  // Beyond the ray's length nothing is hit.
  aim({-0.25f, 0, 3});
  // 2 m ends short of the panel, which lies about 3.01 m away along this ray.
  ray->maxRaycastDistance = 2;
  frames(1);
  EXPECT_EQ(current(), "-");
}

TEST_F(XRUIInputModuleTest, OcclusionAndReversedGraphicsAreHonouredWhenAskedFor) {
  aim({-0.25f, 0, 3});
  SceneObject& wall = scene().create("Wall");
  // The wall stands half way to the panel, and the ray crosses it at about x = -0.125, well inside
  // its 2 m width.
  wall.transform().setPosition({0, 0, 1.5f});
  wall.addComponent<BoxCollider>().size = {2, 2, 0.1f};
  frames(1);
  EXPECT_EQ(current(), "Button") << "no occlusion check by default";
  raycaster->checkFor3DOcclusion = true;
  frames(1);
  EXPECT_EQ(current(), "-");
  raycaster->checkFor3DOcclusion = false;
  // Seen from behind.
  ray->transform().setPosition({0, 0, 6});
  // From z = 6 the ray now runs back towards the origin and meets the panel's rear side before it
  // could reach the wall at 1.5.
  aim({-0.25f, 0, 3});
  frames(1);
  EXPECT_EQ(current(), "Button");
  raycaster->ignoreReversedGraphics = true;
  frames(1);
  EXPECT_EQ(current(), "-");
}

TEST_F(XRUIInputModuleTest, HoverEventsFollowThePointerAndClicksNeedPressAndReleaseOverTheButton) {
  EXPECT_EQ(hovers, (std::vector<std::string>{"+Panel"})) << "the ray starts at the panel's centre";
  hovers.clear();
  aim({-0.25f, 0, 3});
  frames(1);
  aim({0.25f, 0, 3});
  frames(1);
  aim({0, 2, 3});
  frames(1);
  // Leaving is reported before entering. Moving from the panel to its own child, the button, also
  // counts as leaving the panel.
  EXPECT_EQ(hovers, (std::vector<std::string>{"-Panel", "+Button", "-Button", "+Panel", "-Panel"}));

  aim({-0.25f, 0, 3});
  ray->click();
  frames(3);
  EXPECT_EQ(clicks, 1);
  // Pressed over the button, then moved to the bare panel while held: this becomes a drag, and the
  // release there must not add a click.
  ray->setSelectHeld(true);
  frames(1);
  aim({0.25f, 0, 3});
  frames(1);
  EXPECT_TRUE(module->eventData(*ray)->dragging);
  ray->setSelectHeld(false);
  frames(1);
  EXPECT_EQ(clicks, 1) << "released over another element";
  EXPECT_FALSE(module->eventData(*ray)->dragging);

  // Switching the ray off ends its hover.
  hovers.clear();
  // No frame runs between this call and the checks: the exit event must come, and the pointer's
  // data must go, while the object is being switched off.
  ray->object().setActive(false);
  EXPECT_EQ(hovers, (std::vector<std::string>{"-Panel"}));
  EXPECT_EQ(module->eventData(*ray), nullptr);
}

TEST_F(XRUIInputModuleTest, TheLineIsColouredByWhatTheRayMeets) {
  auto& line = ray->object().addComponent<LineRenderer>();
  auto& visual = ray->object().addComponent<XRInteractorLineVisual>();
  aim({-0.25f, 0, 3});
  frames(2);
  EXPECT_EQ(line.colorGradient, visual.validColorGradient) << "over a panel element";
  aim({0, 2, 3});
  frames(1);
  EXPECT_EQ(line.colorGradient, visual.invalidColorGradient) << "over nothing";
  // The box is centred on the point the ray already aims at, so the colour changes without aiming
  // again.
  SceneObject& box = scene().create("Box");
  box.transform().setPosition({0, 2, 3});
  box.addComponent<BoxCollider>();
  frames(1);
  EXPECT_EQ(line.colorGradient, visual.blockedColorGradient) << "over an object it cannot act on";
  // The same hit turns from blocked to valid once the object has an interactable, which must be
  // noticed on an object already under the ray.
  box.addComponent<XRInteractable>();
  frames(1);
  EXPECT_EQ(line.colorGradient, visual.validColorGradient);
}

TEST_F(XRUIInputModuleTest, ScreenPointersGetNothingFromTheTrackedDeviceRaycaster) {
  // A pointer of the plain type, given a screen position and no ray. The raycaster must leave the
  // list empty and not fall back on the position.
  PointerEventData mouse;
  mouse.position = {960, 540};
  std::vector<RaycastResult> out;
  raycaster->raycast(mouse, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
