/*
 * Walks the polyline held in the event data and tests one segment after another against the
 * canvas's graphics in world space. Colliders may shorten a segment's reach before the graphics
 * are tested. The first segment with hits appends its results, highest depth first, and records
 * its index in the event data, which ends the walk. The hits_ buffer is reused between segments
 * and calls, so it is cleared before each gathering.
 */
#include "engine/xr/TrackedDeviceGraphicRaycaster.h"

#include <algorithm>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Graphic.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/xr/TrackedDeviceEventData.h"

namespace engine {

Canvas* TrackedDeviceGraphicRaycaster::canvas() const {
  if (!canvas_ || &canvas_->object() != &object()) canvas_ = Ref<Canvas>(getComponent<Canvas>());
  return canvas_.get();
}

Camera* TrackedDeviceGraphicRaycaster::eventCamera() const {
  Canvas* c = canvas();
  if (c)
    if (Camera* cam = c->worldCamera.get()) return cam;
  return Camera::main();
}

void TrackedDeviceGraphicRaycaster::raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) {
  auto* tracked = dynamic_cast<TrackedDeviceEventData*>(&eventData);
  Canvas* c = canvas();
  if (!tracked || !c) return;
  c->refresh();
  Camera* cam = eventCamera();
  float travelled = 0;
  for (std::size_t i = 1; i < tracked->rayPointCount; ++i) {
    const Vector3 from = tracked->rayPoints[i - 1];
    const Vector3 to = tracked->rayPoints[i];
    const float length = Vector3::distance(from, to);
    // Written as a negation so that a NaN length is skipped along with a zero one, before the
    // division below.
    if (!(length > 0)) continue;
    const Ray ray{from, (to - from) / length};
    float limit = length;
    if (checkFor3DOcclusion) {
      RaycastHit hit;
      if (Physics::raycast(ray, hit, limit, blockingMask & tracked->layerMask)) limit = hit.distance;
    }
    if (checkFor2DOcclusion) {
      const RaycastHit2D hit = Physics2D::raycast({from.x, from.y}, {ray.direction.x, ray.direction.y}, limit,
                                                  blockingMask & tracked->layerMask);
      // The 2D cast ran only as far as limit, so its fraction is scaled by that: limit 4 and
      // fraction 0.5 leave a reach of 2.
      if (hit) limit = std::min(limit, hit.fraction * limit);
    }
    hits_.clear();
    for (Graphic* g : c->graphics()) {
      if (g->depth() == -1 || !g->raycastTarget) continue;
      const PanelRect::Frame& f = g->cachedFrame();
      // A ray meeting the front runs along the normal and gives a positive product; an edge-on ray
      // gives 0 and is skipped too.
      if (ignoreReversedGraphics && Vector3::dot(ray.direction, f.normal) <= 0) continue;
      float t;
      if (!f.intersect(ray, t) || t < 0 || t > limit) continue;
      const Vector3 p = ray.at(t);
      if (!f.contains(f.toLocal(p))) continue;
      const Vector3 s = cam ? cam->worldToScreenPoint(p) : Vector3{0, 0, 0};
      if (!g->raycastHit({s.x, s.y}, cam)) continue;
      hits_.push_back({g, t, p});
    }
    if (hits_.empty()) {
      travelled += length;
      continue;
    }
    std::sort(hits_.begin(), hits_.end(), [](const Hit& a, const Hit& b) { return a.graphic->depth() > b.graphic->depth(); });
    for (const Hit& h : hits_) {
      RaycastResult r;
      r.gameObject = Ref<SceneObject>(&h.graphic->object());
      r.module = this;
      // Counted from the start of the whole ray: after an empty segment of length 3, a hit 2 into
      // the next one reports 5.
      r.distance = travelled + h.distance;
      r.index = static_cast<float>(resultAppendList.size());
      r.depth = h.graphic->depth();
      r.sortingLayer = c->sortingLayerID;
      r.sortingOrder = c->sortingOrder;
      r.worldPosition = h.point;
      // Negated so that the reported normal points back towards the front side.
      r.worldNormal = -h.graphic->cachedFrame().normal;
      const Vector3 s = cam ? cam->worldToScreenPoint(h.point) : Vector3{0, 0, 0};
      r.screenPosition = {s.x, s.y};
      resultAppendList.push_back(r);
    }
    tracked->rayHitIndex = static_cast<int>(i);
    return;
  }
}

}  // namespace engine
