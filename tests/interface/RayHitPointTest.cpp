// The ray cursor: the dot and the line over a render-texture panel, over world objects and over
// nothing, and its hide, fix and no-line settings.
#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/render/LineRenderer.h"
#include "engine/xr/XRInteractable.h"
#include "interface/pointing/RayHitPoint.h"
#include "tests/interface/PointingFixture.h"

namespace {

using namespace engine;
using namespace pointing_test;

// Adds a line renderer and the cursor to the fixture's ray, gives the cursor a separate dot
// object, then changes the aim, the targets or the cursor's settings and reads back the dot and
// the line's second point. SetUp runs two frames, so a test begins with the cursor already placed
// by the ray's starting aim at the screen's centre. A new aim or target shows up once frames have
// run, while setHide takes effect inside the call.
class RayHitPointTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    s.build(scene());
    dot = &scene().create("Dot");
    line = &s.ray->object().addComponent<LineRenderer>();
    cursor = &s.ray->object().addComponent<uikit::RayHitPoint>();
    cursor->UIPoint = Ref<SceneObject>(dot);
    cursor->OverlayLayerMask = LayerMask::of(kScreenLayer);
    frames(2);
  }
  Vector3 lineEnd() const { return line->getPosition(1); }
  Vector3 fullLength() const { return s.ray->transform().position() + s.ray->transform().forward() * s.ray->maxRaycastDistance; }

  PointingScene s;
  SceneObject* dot = nullptr;
  LineRenderer* line = nullptr;
  uikit::RayHitPoint* cursor = nullptr;
};

void expectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST_F(RayHitPointTest, OverARenderTexturePanelTheDotSitsOnTheScreenFacingBackAlongItsNormal) {
  PointingScene::aimAtTexture(*s.ray, 0.65f, 0.5f);
  frames(2);
  // The aim at 0.65 is 0.15 of the texture's width right of the middle, and 0.15 * 1.6 = 0.24 to
  // the right of the screen's centre; 0.5 upwards adds nothing.
  const Vector3 onScreen = kScreenAt + Vector3{0.15f * 1.6f, 0, 0};
  ASSERT_TRUE(dot->activeSelf());
  expectNear(dot->transform().position(), onScreen);
  // The screen faces the wearer (-Z); the dot's forward is the negated normal.
  expectNear(dot->transform().forward(), {0, 0, 1});
  EXPECT_TRUE(line->enabled());
  EXPECT_EQ(line->positionCount(), 2);
  expectNear(line->getPosition(0), s.ray->transform().position());
  expectNear(lineEnd(), onScreen);
}

TEST_F(RayHitPointTest, AScreenOutsideTheCursorsMaskHidesTheDotThoughThePanelStillReportsAHit) {
  // The panel's own raycast does not depend on this mask, so the two can disagree: the ray keeps
  // its UI result while the cursor takes the aim as no hit and draws the line at full length.
  cursor->OverlayLayerMask = LayerMask::of(kScreenLayer + 1);
  frames(2);
  RaycastResult ui;
  EXPECT_TRUE(s.ray->tryGetCurrentUIRaycastResult(ui));
  EXPECT_FALSE(dot->activeSelf());
  expectNear(lineEnd(), fullLength());
}

TEST_F(RayHitPointTest, WorldHitsShowTheDotOnlyOnValidTargets) {
  s.screen->setActive(false);
  SceneObject& box = scene().create("Box");
  box.transform().setPosition({0, 1.5f, 1});
  box.addComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
  frames(2);
  EXPECT_FALSE(dot->activeSelf()) << "a hit that is not a valid target";
  expectNear(lineEnd(), fullLength());
  box.addComponent<XRInteractable>();
  frames(1);
  ASSERT_TRUE(dot->activeSelf());
  // The near face of the box: 1 - 0.5 / 2 = 0.75.
  expectNear(dot->transform().position(), {0, 1.5f, 0.75f});
  expectNear(lineEnd(), {0, 1.5f, 0.75f});
  scene().destroy(box);
  frames(2);
  EXPECT_FALSE(dot->activeSelf()) << "nothing hit";
  expectNear(lineEnd(), fullLength());
}

TEST_F(RayHitPointTest, WithoutTheLineTheDotStillFollows) {
  cursor->HideRayline = true;
  frames(1);
  EXPECT_FALSE(line->enabled());
  EXPECT_TRUE(dot->activeSelf());
  // Hiding and showing again must not switch the line back on while HideRayline is set.
  cursor->setHide(true);
  cursor->setHide(false);
  frames(1);
  EXPECT_FALSE(line->enabled());
}

TEST_F(RayHitPointTest, AFixedCursorKeepsItsLastPlacement) {
  const Vector3 before = dot->transform().position();
  cursor->FixPosition = true;
  PointingScene::aimAtTexture(*s.ray, 0.65f, 0.5f);
  frames(2);
  // Exact equality, since a fixed cursor is not placed again; the line's end stays at the old aim
  // too.
  EXPECT_EQ(dot->transform().position(), before);
  expectNear(lineEnd(), kScreenAt);
}

TEST_F(RayHitPointTest, HidingTurnsDotLineAndUpdatesOffAtOnceAndShowingBringsThemBack) {
  cursor->setHide(true);
  EXPECT_TRUE(cursor->Hide());
  EXPECT_FALSE(dot->activeSelf());
  EXPECT_FALSE(line->enabled());
  EXPECT_FALSE(cursor->enabled());
  PointingScene::aimAtTexture(*s.ray, 0.65f, 0.5f);
  frames(2);
  EXPECT_FALSE(dot->activeSelf()) << "a hidden cursor is not updated";
  cursor->setHide(false);
  EXPECT_TRUE(cursor->enabled());
  EXPECT_TRUE(line->enabled());
  frames(1);
  EXPECT_TRUE(dot->activeSelf());
  expectNear(lineEnd(), kScreenAt + Vector3{0.15f * 1.6f, 0, 0});
}

}  // namespace
