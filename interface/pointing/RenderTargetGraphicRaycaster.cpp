/*
 * Turns one pointer query into a list of hit graphics, highest depth first. The entry method
 * resolves canvas, camera and tracked-device ray, then runs one of two tests: by pixel when the
 * ray strikes the screen object, or by plane intersection in the world. Both tests fill one shared
 * scratch list, which is then copied to the caller's list, moves the pointer's event data, and is
 * emptied again. That sharing rests on raycasts running one at a time.
 */
#include "interface/pointing/RenderTargetGraphicRaycaster.h"

#include <algorithm>
#include <limits>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Graphic.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/MeshRenderer.h"
#include "engine/xr/TrackedDeviceEventData.h"
#include "engine/xr/XRRayInteractor.h"
#include "engine/xr/XRUIInputModule.h"

namespace uikit::ui {

using namespace engine;

namespace {

// Shared by every instance: raycasts run one at a time on the main thread, and the list is empty
// between them, so that no raycast makes a list of its own.
std::vector<RaycastResult>& sharedResults() {
  static std::vector<RaycastResult> results = [] {
    std::vector<RaycastResult> v;
    v.reserve(256);
    return v;
  }();
  return results;
}

bool byDepthHighestFirst(const RaycastResult& a, const RaycastResult& b) { return a.depth > b.depth; }

}  // namespace

Canvas* RenderTargetGraphicRaycaster::currentCanvas() {
  // Cached after the first success; a clone's copy names the original's canvas and is looked up again.
  if (!currentCanvas_ || &currentCanvas_->object() != &object()) currentCanvas_ = Ref<Canvas>(getComponent<Canvas>());
  return currentCanvas_.get();
}

// Pointers that carry no tracked-device interactor go to the base raycast. For the others a
// missing XR module, ray interactor or device model ends the call with nothing appended. Those
// returns come before the shared list is touched, so it stays empty for the next raycast.
void RenderTargetGraphicRaycaster::raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) {
  Canvas* canvas = currentCanvas();
  if (!canvas) return;
  auto* tracked = dynamic_cast<TrackedDeviceEventData*>(&eventData);
  if (!tracked || !tracked->interactor) {
    GraphicRaycaster::raycast(eventData, resultAppendList);
    return;
  }
  auto* module = dynamic_cast<XRUIInputModule*>(eventData.currentInputModule);
  if (!module) return;
  // A drag keeps the camera it was pressed with, so its screen positions stay in one camera's
  // pixels even when the ray moves over another panel.
  module->uiCamera = Ref<Camera>(eventData.dragging ? eventData.pressEventCamera.get() : eventCamera());
  Camera* camera = module->uiCamera.get();

  auto* interactor = dynamic_cast<XRRayInteractor*>(tracked->interactor);
  if (!interactor) return;
  TrackedDeviceModel model;
  if (!module->getTrackedDeviceModel(*interactor, model)) return;
  const Vector3 forward = model.orientation * Vector3{0, 0, 1};
  const Ray ray{model.position, forward.length() > 0.00001f ? forward.normalized() : Vector3{0, 0, 0}};

  canvas->refresh();
  std::vector<RaycastResult>& results = sharedResults();
  RaycastHit hit;
  bool overlay = false;
  // The nearest collider on the overlay layers must be the target screen itself. Another object in
  // front of it sends the ray to the world test instead.
  if (Physics::raycast(ray.origin, ray.direction, hit, interactor->maxRaycastDistance, OverlayLayerMask) &&
      TargetScreen && &hit.collider->object() == TargetScreen.get()) {
    const auto* renderer = hit.collider->getComponent<MeshRenderer>();
    const Texture* texture =
        renderer && renderer->sharedMaterial ? renderer->sharedMaterial->mainTexture.get() : nullptr;
    // A screen without a texture has no pixels to point at: it is treated as missed.
    if (texture) {
      // The texture coordinate is scaled by the texture size: (0.5, 0.25) on a 1024 by 512 texture
      // gives pixel (512, 128).
      const Vector2 pixel{hit.textureCoord.x * static_cast<float>(texture->width),
                          hit.textureCoord.y * static_cast<float>(texture->height)};
      tracked->rayHitIndex = 1;
      RaycastOverLay(*canvas, camera, Vector3::distance(ray.origin, hit.point), hit.point, pixel, results);
      overlay = true;
    }
  }
  if (!overlay) Raycast(*canvas, camera, ray, results);
  SetNearestRaycast(eventData, resultAppendList, results);
  DebugDraw::line(ray.origin, ray.at(interactor->maxRaycastDistance), Color::cyan());
  results.clear();
}

// Every result carries the same distance, the one from the ray's origin to the screen object,
// since that is how far the user points. The world position instead lies on the panel's own
// graphic, where the pixel's camera ray meets it.
void RenderTargetGraphicRaycaster::RaycastOverLay(Canvas& canvas, Camera* eventCamera, float distance,
                                                  const Vector3& /*worldPosition*/, const Vector2& screenPosition,
                                                  std::vector<RaycastResult>& results) {
  // One camera ray for the pixel serves every graphic's rectangle test and world point.
  const Ray pixelRay = PanelRect::screenRay(eventCamera, screenPosition);
  for (Graphic* g : canvas.graphics()) {
    if (g->depth() == -1 || !g->raycastTarget) continue;
    const PanelRect::Frame& f = g->cachedFrame();
    float t;
    if (!f.intersect(pixelRay, t) || !f.contains(f.toLocal(pixelRay.at(t)))) continue;
    if (!g->raycastHit(screenPosition, eventCamera)) continue;
    RaycastResult r;
    r.gameObject = Ref<SceneObject>(&g->object());
    r.module = this;
    r.distance = distance;
    r.depth = g->depth();
    r.sortingLayer = canvas.sortingLayerID;
    r.sortingOrder = canvas.sortingOrder;
    r.screenPosition = screenPosition;
    r.worldPosition = pixelRay.at(t);
    results.push_back(r);
  }
  // The sort is not stable, so graphics of equal depth come out in no fixed order.
  std::sort(results.begin(), results.end(), byDepthHighestFirst);
}

void RenderTargetGraphicRaycaster::Raycast(Canvas& canvas, Camera* eventCamera, const Ray& ray,
                                           std::vector<RaycastResult>& results) {
  // Found once per ray, since the blocking distance does not depend on the graphic.
  const float blocking = GetHitDistance(ray);
  for (Graphic* g : canvas.graphics()) {
    if (g->depth() == -1 || !g->raycastTarget) continue;
    const PanelRect::Frame& f = g->cachedFrame();
    const float denom = Vector3::dot(f.normal, ray.direction);
    // A ray along the graphic's plane never meets it (and would give no usable distance).
    if (std::fabs(denom) < 1e-6f) continue;
    // Solves for the distance along the ray to the graphic's plane. With the ray at the origin
    // along +z and a plane at z = 2 with normal (0, 0, -1), this is -2 / -1 = 2.
    const float t = Vector3::dot(f.normal, f.origin - ray.origin) / denom;
    // A negative t lies behind the ray. The small offset lets a graphic lying on a collider's
    // surface through: a block at 2 does not hide a graphic at 2.000005, while a block at 1.5
    // does.
    if (t < 0 || blocking < t - UI_CONTROL_OFFSET) continue;
    const Vector3 q = ray.at(t);
    Vector2 s{q.x, q.y};
    // Without a camera the world x and y serve as the screen position.
    if (eventCamera) {
      const Vector3 p = eventCamera->worldToScreenPoint(q);
      s = {p.x, p.y};
    }
    // The camera's ray through s meets the graphic's plane at q, so the rectangle test is made on
    // q itself.
    if (!f.contains(f.toLocal(q)) || !g->raycastHit(s, eventCamera)) continue;
    RaycastResult r;
    r.gameObject = Ref<SceneObject>(&g->object());
    r.module = this;
    r.distance = t;
    r.depth = g->depth();
    r.sortingLayer = canvas.sortingLayerID;
    r.sortingOrder = canvas.sortingOrder;
    r.worldPosition = q;
    r.screenPosition = s;
    results.push_back(r);
  }
  std::sort(results.begin(), results.end(), byDepthHighestFirst);
}

// Gives the distance at which scene geometry blocks the ray, or the largest float when nothing
// does, so that the caller's comparison then rejects no graphic. The casts reach only as far as
// the canvas position is from the ray's origin.
float RenderTargetGraphicRaycaster::GetHitDistance(const Ray& ray) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  Canvas* canvas = currentCanvas();
  if (!canvas || canvas->renderMode == RenderMode::ScreenSpaceOverlay || blockingObjects == BlockingObjects::None)
    return kLargest;
  const float m = Vector3::distance(ray.origin, canvas->transform().position());
  float r = kLargest;
  if (blockingObjects == BlockingObjects::ThreeD || blockingObjects == BlockingObjects::All) {
    RaycastHit hit;
    if (Physics::raycast(ray, hit, m, LayerMask::kDefaultRaycastLayers)) r = hit.distance;
  }
  if (blockingObjects == BlockingObjects::TwoD || blockingObjects == BlockingObjects::All) {
    const RaycastHit2D hit = Physics2D::raycast({ray.origin.x, ray.origin.y}, {ray.direction.x, ray.direction.y}, m,
                                                LayerMask::kDefaultRaycastLayers);
    // The 2D hit reports a fraction of the cast length: 0.25 of a 4-unit cast is a distance of 1.
    if (hit) return m * hit.fraction;
  }
  return r;
}

// Expects results already sorted, so the front one is the graphic of highest depth, not the one at
// the smallest distance. With no results the pointer keeps its old position, delta and current
// raycast.
void RenderTargetGraphicRaycaster::SetNearestRaycast(PointerEventData& eventData,
                                                     std::vector<RaycastResult>& resultAppendList,
                                                     std::vector<RaycastResult>& results) {
  if (results.empty()) return;
  const Vector2 position = results.front().screenPosition;
  // Must come before the position is overwritten: a move from (100, 40) to (110, 45) gives a delta
  // of (10, 5).
  eventData.delta = position - eventData.position;
  eventData.position = position;
  lastKnownPosition = position;
  eventData.pointerCurrentRaycast = results.front();
  for (const RaycastResult& r : results) resultAppendList.push_back(r);
}

}  // namespace uikit::ui
