// Pointing at a render-texture panel allocates nothing once warm: whole frames of the event system,
// the ray interactors, their cursors and lines, with the panel's raycaster and three pointers.
// The heap is counted by replacing the global allocation functions of this test program; the
// sanitizer builds keep their own and skip the count.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/render/LineRenderer.h"
#include "engine/xr/XRInteractorLineVisual.h"
#include "interface/pointing/RayHitPoint.h"
#include "interface/pointing/XRUIHoverState.h"
#include "tests/interface/PointingFixture.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HC_COUNT_ALLOCATIONS 0
#else
#define HC_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<long> allocations{0};
std::atomic<bool> counting{false};
}  // namespace

#if HC_COUNT_ALLOCATIONS
// The replacements pair malloc with free on purpose; the compiler sees only the new/free pairs.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

using namespace engine;
using namespace pointing_test;

class RaycastAllocationTest : public testing_support::EngineFixture {};

TEST_F(RaycastAllocationTest, FramesOfPointingAtARenderTexturePanelAllocateNothingOnceWarm) {
#if !HC_COUNT_ALLOCATIONS
  GTEST_SKIP() << "the sanitizer's allocator is not replaced";
#endif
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
  counting = true;
  ::operator delete(::operator new(16));
  counting = false;
  ASSERT_EQ(allocations.load(), 1);

  allocations = 0;
  counting = true;
  frames(200);
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  ASSERT_TRUE(rays[1]->tryGetCurrentUIRaycastResult(ui));
  EXPECT_EQ(ui.gameObject.get(), s.front);
}

}  // namespace
