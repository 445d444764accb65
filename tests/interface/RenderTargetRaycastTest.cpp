// Raycasting at a panel shown through a render texture: texture coordinate to pixel, depth order,
// distances, gating of pointers and modules, blocking, the world-plane fallback when the screen is
// missed, hover state and each pointer's own delta.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/canvas/BaseInputModule.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/DebugDraw.h"
#include "engine/xr/TrackedDeviceEventData.h"
#include "interface/pointing/XRUIHoverState.h"
#include "tests/interface/PointingFixture.h"

namespace {

using namespace engine;
using namespace pointing_test;

// Casts a tracked ray at a panel that is seen as a texture on a screen object, and checks the
// results, the event data filled in on the way and what the input module makes of them. The
// earlier tests mostly hand event data to the raycaster themselves; the later ones run frames and
// read hover, movement and clicks from the module. A new pose reaches the module's model of the
// ray with the next frame, so the raycast helper runs one before it casts. The whole suite runs
// for two screens, chosen by the parameter passed to the scene.
class RenderTargetRaycastTest : public testing_support::EngineFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    s.build(scene(), GetParam());
    frames(1);
  }

  // One raycast of the panel's raycaster for the fixture's ray, as the module makes it.
  std::vector<RaycastResult> raycast(TrackedDeviceEventData& data) {
    // Both fields are needed: tracked data with another module, or with an interactor that is not
    // a ray, gets no results.
    data.currentInputModule = s.module;
    data.interactor = s.ray;
    std::vector<RaycastResult> out;
    frames(1);  // the module's model of the ray follows its pose
    s.raycaster->raycast(data, out);
    return out;
  }
  std::vector<RaycastResult> raycast() {
    TrackedDeviceEventData data;
    return raycast(data);
  }
  static std::vector<std::string> names(const std::vector<RaycastResult>& results) {
    std::vector<std::string> n;
    for (const auto& r : results) n.push_back(r.gameObject ? r.gameObject->name() : "?");
    return n;
  }

  PointingScene s;
  int hoverExits = 0;
};

TEST_P(RenderTargetRaycastTest, TheScreenCentreIsThePanelsCentrePixelAndEveryResultCarriesTheHitDistance) {
  TrackedDeviceEventData data;
  const auto results = raycast(data);
  ASSERT_EQ(names(results), (std::vector<std::string>{"Front", "Middle", "Back"}));
  for (const auto& r : results) {
    EXPECT_NEAR(r.screenPosition.x, 960, 1e-2);
    EXPECT_NEAR(r.screenPosition.y, 540, 1e-2);
    // Measured to the screen the ray meets, not to the hidden panel. It is the same for all three
    // results, so their order shows in the depth checked below, not in the distance.
    EXPECT_NEAR(r.distance, 2.0f, 1e-5);
    EXPECT_EQ(r.module, s.raycaster);
    EXPECT_EQ(r.sortingLayer, 3);
    EXPECT_EQ(r.sortingOrder, 7);
    EXPECT_EQ(r.index, 0);
    EXPECT_EQ(r.worldNormal, (Vector3{0, 0, 0}));
    // The point of the hidden panel under that pixel.
    EXPECT_NEAR(r.worldPosition.x, kCanvasAt.x, 1e-2);
    EXPECT_NEAR(r.worldPosition.y, kCanvasAt.y, 1e-2);
  }
  EXPECT_GT(results[0].depth, results[1].depth);
  EXPECT_GT(results[1].depth, results[2].depth);
  // 1 marks a ray that met the screen, even at a spot where no graphic lies; the world plane tests
  // below expect 0.
  EXPECT_EQ(data.rayHitIndex, 1);
  EXPECT_EQ(data.pointerCurrentRaycast.gameObject.get(), s.front);
  EXPECT_NEAR(data.position.x, 960, 1e-2);
  // The ray is drawn for the development view, in cyan, along its full length.
  DebugDraw::Line line;
  ASSERT_TRUE(DebugDraw::recent(0, line));
  EXPECT_EQ(line.color, Color::cyan());
  EXPECT_EQ(line.from, (Vector3{0, 1.5f, 0}));
  EXPECT_NEAR(line.to.z, s.ray->maxRaycastDistance, 1e-4);
}

TEST_P(RenderTargetRaycastTest, TextureCoordinatesMapToPixelsOfThePanelCamerasImage) {
  struct Case {
    float u, v;
    float px, py;
    std::vector<std::string> hits;
  };
  // The pixel is u * 1920, v * 1080. For example 0.58 * 1920 = 1113.6 is past Front's edge at 1060
  // but before Middle's at 1160, so Middle and Back remain.
  const Case cases[] = {
      {0.5f, 0.5f, 960, 540, {"Front", "Middle", "Back"}},
      {0.55f, 0.5f, 1056, 540, {"Front", "Middle", "Back"}},   // Front spans 860..1060
      {0.58f, 0.5f, 1113.6f, 540, {"Middle", "Back"}},          // Middle spans 760..1160
      {0.65f, 0.5f, 1248, 540, {"Back"}},                       // Back spans 560..1360
      {0.5f, 0.75f, 960, 810, {"Back"}},                        // Back spans 240..840 upwards
      {0.1f, 0.1f, 192, 108, {}},
  };
  for (const auto& c : cases) {
    PointingScene::aimAtTexture(*s.ray, c.u, c.v);
    TrackedDeviceEventData data;
    const auto results = raycast(data);
    EXPECT_EQ(names(results), c.hits) << c.u << "," << c.v;
    for (const auto& r : results) {
      EXPECT_NEAR(r.screenPosition.x, c.px, 0.05) << c.u;
      EXPECT_NEAR(r.screenPosition.y, c.py, 0.05) << c.v;
    }
    EXPECT_EQ(data.rayHitIndex, 1);
  }
}

TEST_P(RenderTargetRaycastTest, GraphicsNotDrawnOrNotTargetsAreSkipped) {
  // Two separate reasons to be skipped: Middle is still active but no longer a target, Front is
  // inactive.
  s.middle->getComponent<Graphic>()->raycastTarget = false;
  s.front->setActive(false);
  EXPECT_EQ(names(raycast()), (std::vector<std::string>{"Back"}));
}

TEST_P(RenderTargetRaycastTest, ScreenPointersGetExactlyTheStandardPanelRaycast) {
  PointerEventData mouse;
  mouse.position = {1056, 540};
  std::vector<RaycastResult> ours, standard;
  s.raycaster->raycast(mouse, ours);
  // The qualified name bypasses the override, so the base class's answer from the same object
  // serves as the reference.
  s.raycaster->GraphicRaycaster::raycast(mouse, standard);
  ASSERT_EQ(names(ours), names(standard));
  ASSERT_EQ(names(ours), (std::vector<std::string>{"Front", "Middle", "Back"}));
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].distance, standard[i].distance);
    EXPECT_EQ(ours[i].worldPosition, standard[i].worldPosition);
  }
  EXPECT_NEAR(ours[0].distance, 100 - s.panelCamera->nearClipPlane, 1e-3) << "from the camera's near plane";
}

// A module of another type; process is empty, so nothing but its type can make the raycaster
// refuse it.
class OtherModule : public BaseInputModule {
  ENGINE_COMPONENT(OtherModule)
 public:
  void process() override {}
};

// Satisfies the interactor interface without being an XRRayInteractor, so the raycaster has to
// look at the actual type.
class NotARay : public IUIInteractor {
 public:
  void updateUIModel(TrackedDeviceModel&) override {}
};

TEST_P(RenderTargetRaycastTest, TrackedPointersWithoutTheXRModuleOrARayInteractorGetNothing) {
  auto& other = scene().create("Other").addComponent<OtherModule>();
  frames(1);
  TrackedDeviceEventData data;
  // One condition is broken at a time: first a proper ray with the wrong module, then the proper
  // module with the wrong interactor.
  data.interactor = s.ray;
  data.currentInputModule = &other;
  std::vector<RaycastResult> out;
  s.raycaster->raycast(data, out);
  EXPECT_TRUE(out.empty());

  NotARay notARay;
  data.interactor = &notARay;
  data.currentInputModule = s.module;
  s.raycaster->raycast(data, out);
  EXPECT_TRUE(out.empty());

  // Tracked event data without an interactor is a screen pointer: the standard raycast.
  data.interactor = nullptr;
  data.position = {960, 540};
  s.raycaster->raycast(data, out);
  EXPECT_EQ(names(out), (std::vector<std::string>{"Front", "Middle", "Back"}));
}

TEST_P(RenderTargetRaycastTest, TheModulesCameraIsThePanelCameraOrThePressCameraWhileDragging) {
  // Cleared first, so that the camera found afterwards was set during the call below.
  s.module->uiCamera.reset();
  raycast();
  EXPECT_EQ(s.module->uiCamera.get(), s.panelCamera);
  Camera& pressCamera = scene().create("PressCamera").addComponent<Camera>();
  TrackedDeviceEventData data;
  data.dragging = true;
  data.pressEventCamera = Ref<Camera>(&pressCamera);
  raycast(data);
  EXPECT_EQ(s.module->uiCamera.get(), &pressCamera);
}

TEST_P(RenderTargetRaycastTest, AnotherObjectOnTheMaskBeforeTheScreenSendsTheRayToTheWorldPlaneTest) {
  SceneObject& wall = scene().create("Wall");
  wall.setLayer(kScreenLayer);
  wall.transform().setPosition({0, 1.5f, 1});
  // Its near face is at 1 - 0.1 / 2 = 0.95, before the screen 2 m away. The nearest hit on the
  // mask is then not the screen, and no texture coordinate is taken from it.
  wall.addComponent<BoxCollider>().size = {1, 1, 0.1f};
  frames(1);
  TrackedDeviceEventData data;
  EXPECT_TRUE(raycast(data).empty()) << "the hidden panel is nowhere near this ray";
  EXPECT_EQ(data.rayHitIndex, 0);
}

TEST_P(RenderTargetRaycastTest, AMissedScreenFallsBackToTheWorldPlaneTest) {
  s.placePanelInWorld();
  TrackedDeviceEventData data;
  const auto results = raycast(data);
  ASSERT_EQ(names(results), (std::vector<std::string>{"Front", "Middle", "Back"}));
  for (const auto& r : results) {
    // Now the distance to the panel itself, from the ray at z = 0 to the plane at z = 5.
    EXPECT_NEAR(r.distance, 5.0f, 1e-4);
    EXPECT_NEAR(r.worldPosition.z, 5.0f, 1e-4);
    EXPECT_NEAR(r.screenPosition.x, 960, 0.5);
    EXPECT_NEAR(r.screenPosition.y, 540, 0.5);
  }
  EXPECT_EQ(data.rayHitIndex, 0);

  // A point of Back only: 0.3 m right of the centre is pixel 1260.
  PointingScene::aimAt(*s.ray, {0.3f, 1.5f, 5});
  // Pixel 1260 is past Middle's edge at 1160 and before Back's at 1360.
  EXPECT_EQ(names(raycast()), (std::vector<std::string>{"Back"}));
}

TEST_P(RenderTargetRaycastTest, WorldPlaneTestHonoursBlockingAndNeverHitsBehindOrAlongThePlane) {
  s.placePanelInWorld();
  s.raycaster->blockingObjects = BlockingObjects::ThreeD;
  SceneObject& box = scene().create("Box");
  box.transform().setPosition({0, 1.5f, 3});
  box.addComponent<BoxCollider>();
  frames(1);
  EXPECT_TRUE(raycast().empty()) << "a 3D collider before the panel blocks it";
  box.transform().setPosition({0, 1.5f, 7});
  EXPECT_EQ(raycast().size(), 3u) << "one behind the panel does not";
  // A collider just in front of the graphics by less than the tolerance does not block them.
  box.transform().setPosition({0, 1.5f, 5.5f - 0.000001f});
  // The box reaches half a metre towards the ray, so its near face is at about 4.999999, a
  // millionth before the plane at 5.
  EXPECT_EQ(raycast().size(), 3u);
  s.raycaster->blockingObjects = BlockingObjects::None;
  box.transform().setPosition({0, 1.5f, 3});
  // The same place that blocked at first, so the setting alone makes the difference.
  EXPECT_EQ(raycast().size(), 3u);

  // Behind the ray's origin.
  s.ray->transform().setRotation(Quaternion::lookRotation({0, 0, -1}));
  EXPECT_TRUE(raycast().empty());
  // Along the panel's plane, just in front of it: skipped, no NaN or endless distance.
  s.ray->transform().setPosition({-0.05f, 1.5f, 4.99f});
  s.ray->transform().setRotation(Quaternion::lookRotation({1, 0, 0}));
  const auto along = raycast();
  EXPECT_TRUE(along.empty());
  // The loop has work to do only if the list was not empty after all, and then tells whether the
  // distance was NaN.
  for (const auto& r : along) EXPECT_FALSE(std::isnan(r.distance));
}

TEST_P(RenderTargetRaycastTest, TwoDimensionalBlockersCutTheRayAtTheirFraction) {
  s.placePanelInWorld();
  s.raycaster->blockingObjects = BlockingObjects::TwoD;
  // A ray that moves in x and y, so that the 2D cast has a direction.
  s.ray->transform().setPosition({-1, 0.5f, 0});
  PointingScene::aimAt(*s.ray, {0, 1.5f, 5});
  EXPECT_EQ(raycast().size(), 3u);
  SceneObject& blocker = scene().create("Blocker");
  // Seen in x and y the ray runs from (-1, 0.5) to (0, 1.5), and the blocker's near corner is at
  // (-0.6, 0.9). That is fraction 0.4 of the way, where the ray is at z = 2, well before the panel
  // at 5.
  blocker.transform().setPosition({-0.5f, 1.0f, 0});
  blocker.addComponent<BoxCollider2D>().size = {0.2f, 0.2f};
  frames(1);
  EXPECT_TRUE(raycast().empty());
}

TEST_P(RenderTargetRaycastTest, HoverStateFollowsThePointerAndForgetsDeactivatedElements) {
  EXPECT_FALSE(XRUIHoverState::AnyInteractorHoverUI()) << "no state exists yet";
  // No graphic lies under this spot, so the state is added while nothing is hovered.
  PointingScene::aimAtTexture(*s.ray, 0.1f, 0.1f);
  frames(1);
  auto& hover = s.ray->object().addComponent<XRUIHoverState>();
  PointingScene::aimAtTexture(*s.ray, 0.5f, 0.5f);
  frames(1);
  EXPECT_TRUE(hover.UIHovering());
  EXPECT_TRUE(XRUIHoverState::AnyInteractorHoverUI());
  PointingScene::aimAtTexture(*s.ray, 0.1f, 0.1f);
  frames(1);
  EXPECT_FALSE(hover.UIHovering());
  PointingScene::aimAtTexture(*s.ray, 0.5f, 0.5f);
  frames(1);
  EXPECT_TRUE(hover.UIHovering());
  // No exited event comes before the next pass; the state still reads false at once.
  s.front->setActive(false);
  EXPECT_FALSE(XRUIHoverState::AnyInteractorHoverUI());
  scene().destroy(hover.object());
  frames(1);
  EXPECT_TRUE(XRUIHoverState::list().empty());
}

TEST_P(RenderTargetRaycastTest, EachPointersDeltaComesFromItsOwnLastPosition) {
  XRRayInteractor& second = PointingScene::addRay(scene(), "Second", {0, 1.5f, 0});
  PointingScene::aimAtTexture(*s.ray, 0.55f, 0.5f);    // pixel 1056
  PointingScene::aimAtTexture(second, 0.45f, 0.5f);    // pixel 864
  frames(2);
  // These pointers are read again after a later frame, so the module must keep the same event data
  // object for a ray while it stays active.
  const TrackedDeviceEventData* a = s.module->eventData(*s.ray);
  const TrackedDeviceEventData* b = s.module->eventData(second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(a->position.x, 1056, 0.05);
  EXPECT_NEAR(b->position.x, 864, 0.05);
  EXPECT_NEAR(a->delta.x, 0, 0.05) << "steady pointers do not move";
  EXPECT_NEAR(b->delta.x, 0, 0.05);
  PointingScene::aimAtTexture(second, 0.5f, 0.5f);
  frames(1);
  // From pixel 864 to 0.5 * 1920 = 960 is 96; a last position shared by both pointers would give
  // the steady one a movement as well.
  EXPECT_NEAR(b->delta.x, 96, 0.05);
  EXPECT_NEAR(a->delta.x, 0, 0.05);
}

TEST_P(RenderTargetRaycastTest, ClickingThroughTheRayPressesTheButtonUnderIt) {
  s.ray->click();
  frames(3);
  EXPECT_EQ(s.clicks, 1);
  // Pressed over the button, released elsewhere: no click.
  s.ray->setSelectHeld(true);
  frames(1);
  // Pixel 1248 lies over Back alone, off the graphic that was pressed.
  PointingScene::aimAtTexture(*s.ray, 0.65f, 0.5f);
  frames(1);
  s.ray->setSelectHeld(false);
  frames(1);
  EXPECT_EQ(s.clicks, 1);
  // A button that is not interactable takes no click through a ray either.
  PointingScene::aimAtTexture(*s.ray, 0.5f, 0.5f);
  s.button->setInteractable(false);
  s.ray->click();
  frames(3);
  EXPECT_EQ(s.clicks, 1);
}

TEST_P(RenderTargetRaycastTest, AClickThatSwitchesItsOwnRayOffEndsThatPointerSafely) {
  XRRayInteractor& other = PointingScene::addRay(scene(), "Other", {0, 1.5f, 0});
  // The listener runs while the click is being handled, so the ray goes away in the middle of the
  // module's work on it.
  s.button->onClick().addListener([this] { s.ray->object().setActive(false); });
  // Counted in the fixture: the listener outlives this body (the ray's hover ends again at teardown).
  s.ray->uiHoverExited.addListener([this](const UIHoverEventArgs&) { ++hoverExits; });
  s.ray->click();
  frames(3);
  EXPECT_EQ(s.clicks, 1);
  EXPECT_EQ(hoverExits, 1) << "its hover ends with it";
  EXPECT_EQ(s.module->eventData(*s.ray), nullptr);
  ASSERT_NE(s.module->eventData(other), nullptr);
  EXPECT_EQ(s.module->eventData(other)->pointerEnter.get(), s.front) << "the other pointer goes on";
  // Switched on again, the ray gets event data and a hovered element within one frame.
  s.ray->object().setActive(true);
  frames(1);
  ASSERT_NE(s.module->eventData(*s.ray), nullptr);
  EXPECT_EQ(s.module->eventData(*s.ray)->pointerEnter.get(), s.front);
}

// The name function calls any value but 2 Mesh2000. A further value needs a name of its own, since
// GoogleTest refuses duplicate names.
INSTANTIATE_TEST_SUITE_P(Screens, RenderTargetRaycastTest, ::testing::Values(2, 2000),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param == 2 ? std::string("Quad") : std::string("Mesh2000"); });

}  // namespace
