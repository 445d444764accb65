/*
 * Turns a pointer position into hits on the graphics of the canvas on the same object. Each
 * raycast refreshes the canvas first, since the depths and frames read afterwards come from that
 * refresh. A first pass gathers the graphics under the pointer, and a second, in descending depth,
 * drops reversed, blocked or behind-the-camera ones and appends the rest.
 */
#include "engine/canvas/GraphicRaycaster.h"

#include <algorithm>
#include <limits>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Graphic.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"

namespace engine {

Canvas* GraphicRaycaster::canvas() const {
  // A clone's copy of the cache names the original's canvas: looked up again then.
  if (!canvas_ || &canvas_->object() != &object()) canvas_ = Ref<Canvas>(getComponent<Canvas>());
  return canvas_.get();
}

Camera* GraphicRaycaster::eventCamera() const {
  Canvas* c = canvas();
  // Null has a meaning here: screenRay then builds the overlay ray, and the clip, facing and
  // distance tests are skipped.
  if (!c || c->renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
  if (Camera* cam = c->worldCamera.get()) return cam;
  return Camera::main();
}

int GraphicRaycaster::sortOrderPriority() const {
  Canvas* c = canvas();
  return c && c->renderMode == RenderMode::ScreenSpaceOverlay ? c->sortingOrder : BaseRaycaster::sortOrderPriority();
}

int GraphicRaycaster::renderOrderPriority() const {
  Canvas* c = canvas();
  return c && c->renderMode == RenderMode::ScreenSpaceOverlay ? c->sortingOrder : BaseRaycaster::renderOrderPriority();
}

void GraphicRaycaster::raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) {
  Canvas* c = canvas();
  if (!c) return;
  c->refresh();
  Camera* cam = eventCamera();
  const Vector2 screen = eventData.position;
  if (cam && (screen.x < 0 || screen.y < 0 || screen.x > static_cast<float>(cam->pixelWidth()) ||
              screen.y > static_cast<float>(cam->pixelHeight())))
    return;
  const Ray ray = PanelRect::screenRay(cam, screen);

  // With nothing blocking, this limit lets every distance through.
  float hitDistance = std::numeric_limits<float>::max();
  if (cam && c->renderMode != RenderMode::ScreenSpaceOverlay && blockingObjects != BlockingObjects::None) {
    const float far = cam->farClipPlane - cam->nearClipPlane;
    if (blockingObjects == BlockingObjects::ThreeD || blockingObjects == BlockingObjects::All) {
      RaycastHit hit;
      if (Physics::raycast(ray, hit, far, blockingMask)) hitDistance = hit.distance;
    }
    if (blockingObjects == BlockingObjects::TwoD || blockingObjects == BlockingObjects::All) {
      const RaycastHit2D hit = Physics2D::raycast({ray.origin.x, ray.origin.y}, {ray.direction.x, ray.direction.y}, far,
                                                  blockingMask);
      if (hit) hitDistance = hit.fraction * far;
    }
  }

  sortedGraphics_.clear();
  for (Graphic* g : c->graphics()) {
    if (g->depth() == -1 || !g->raycastTarget) continue;
    const PanelRect::Frame& f = g->cachedFrame();
    float t;
    // A graphic without a PanelRect has min (1, 1) and max (0, 0), so contains fails for every
    // point. The plane test accepts a negative t, so planes behind the camera are rejected only in
    // the second pass.
    if (!f.intersect(ray, t) || !f.contains(f.toLocal(ray.at(t)))) continue;
    if (!g->raycastHit(screen, cam)) continue;
    sortedGraphics_.push_back(g);
  }
  // Depths in one canvas are distinct after a refresh, so the unstable sort still gives a fixed
  // order.
  std::sort(sortedGraphics_.begin(), sortedGraphics_.end(), [](Graphic* a, Graphic* b) { return a->depth() > b->depth(); });

  for (Graphic* g : sortedGraphics_) {
    const PanelRect::Frame& f = g->cachedFrame();
    // The normal points away from the viewer, so a front-facing element has a positive product: a
    // camera looking along +Z gives 1 for an unrotated panel and -1 for one turned 180 degrees
    // about Y. Edge-on elements, at 0, are dropped too.
    if (ignoreReversedGraphics && cam && Vector3::dot(cam->transform().forward(), f.normal) <= 0) continue;
    float distance = 0;
    if (cam && c->renderMode != RenderMode::ScreenSpaceOverlay) {
      const float denom = Vector3::dot(f.normal, ray.direction);
      if (std::fabs(denom) < 1e-12f) continue;
      distance = Vector3::dot(f.normal, f.origin - ray.origin) / denom;
      if (distance < 0 || distance > hitDistance) continue;
    }
    RaycastResult r;
    r.gameObject = Ref<SceneObject>(&g->object());
    r.module = this;
    r.distance = distance;
    // The position at the time of appending, counting hits of earlier raycasters; raycastAll may
    // move the entry afterwards.
    r.index = static_cast<float>(resultAppendList.size());
    r.depth = g->depth();
    r.sortingLayer = c->sortingLayerID;
    r.sortingOrder = c->sortingOrder;
    r.worldPosition = ray.at(distance);
    r.worldNormal = -f.normal;
    r.screenPosition = screen;
    resultAppendList.push_back(r);
  }
}

}  // namespace engine
