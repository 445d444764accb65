// Pointing at a render-texture panel allocates nothing once warm: whole frames of the event system,
// the ray interactors, their cursors and lines, with the panel's raycaster and three pointers.
// The heap is counted by replacing the global allocation functions of this test program; the
// sanitizer builds keep their own and skip the count.
#include <gtest/gtest.h>

#include "engine/render/LineRenderer.h"
#include "engine/xr/XRInteractorLineVisual.h"
#include "interface/pointing/RayHitPoint.h"
#include "interface/pointing/XRUIHoverState.h"
#include "tests/interface/PointingFixture.h"
#include "tests/support/AllocationCounter.h"

namespace {

using namespace engine;
using namespace pointing_test;

class RaycastAllocationTest : public testing_support::EngineFixture {};

TEST_F(RaycastAllocationTest, FramesOfPointingAtARenderTexturePanelAllocateNothingOnceWarm) {
  namespace allocations = testing_support::allocations;
  if (!allocations::available()) GTEST_SKIP() << "the sanitizer's allocator is not replaced";
  PointingScene s;
  s.build(scene(), 2000);
  for (int i = 0; i < 100; ++i) {
    SceneObject& extra = PointingScene::graphic(scene(), *s.canvasObject, "Extra", {50, 50},
                                                {100.0f + 15.0f * static_cast<float>(i), 300});
    (void)extra;
  }
  XRRayInteractor* rays[] = {s.ray, &PointingScene::addRay(scene(), "Second", {0.1f, 1.4f, 0}),
                             &PointingScene::addRay(scene(), "Third", {-0.1f, 1.4f, 0})};
  for (XRRayInteractor* r : rays) {
    SceneObject& dot = scene().create("Dot");
    r->object().addComponent<LineRenderer>();
    r->object().addComponent<XRInteractorLineVisual>();
    r->object().addComponent<XRUIHoverState>();
    auto& cursor = r->object().addComponent<uikit::RayHitPoint>();
    cursor.OverlayLayerMask = LayerMask::of(kScreenLayer);
    cursor.UIPoint = Ref<SceneObject>(&dot);
  }
  PointingScene::aimAtTexture(*rays[1], 0.55f, 0.5f);
  PointingScene::aimAtTexture(*rays[2], 0.2f, 0.3f);
  frames(5);
  RaycastResult ui;
  ASSERT_TRUE(s.ray->tryGetCurrentUIRaycastResult(ui));

  // The count sees allocations at all.
  allocations::reset();
  allocations::startCounting();
  ::operator delete(::operator new(16));
  allocations::stopCounting();
  ASSERT_EQ(allocations::counted(), 1);

  allocations::reset();
  allocations::startCounting();
  frames(200);
  allocations::stopCounting();
  EXPECT_EQ(allocations::counted(), 0);
  ASSERT_TRUE(rays[1]->tryGetCurrentUIRaycastResult(ui));
  EXPECT_EQ(ui.gameObject.get(), s.front);
}

}  // namespace
