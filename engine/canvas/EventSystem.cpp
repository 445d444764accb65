/*
 * Drives the input module once per frame and gathers raycast hits on request. The active
 * raycasters append to one shared list, which is then ordered by a pairwise comparison that tries
 * the raycasters' own ranks before the values of the single hits. The system created last is the
 * current one.
 */
#include "engine/canvas/EventSystem.h"

#include "engine/canvas/BaseInputModule.h"
#include "engine/canvas/BaseRaycaster.h"
#include "engine/render/Camera.h"

namespace engine {
namespace {

EventSystem* currentSystem = nullptr;

// True when a sorts before b.
bool before(const RaycastResult& a, const RaycastResult& b) {
  if (a.module != b.module && a.module && b.module) {
    const Camera* ca = a.module->eventCamera();
    const Camera* cb = b.module->eventCamera();
    // An overlay panel has no event camera, so a pair that includes one goes on to the priorities.
    if (ca && cb && ca->depth != cb->depth) return ca->depth > cb->depth;
    if (a.module->sortOrderPriority() != b.module->sortOrderPriority())
      return a.module->sortOrderPriority() > b.module->sortOrderPriority();
    if (a.module->renderOrderPriority() != b.module->renderOrderPriority())
      return a.module->renderOrderPriority() > b.module->renderOrderPriority();
  }
  if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
  if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
  // Each canvas numbers its graphics from 0, so depths compare only within one raycaster.
  if (a.depth != b.depth && a.module == b.module) return a.depth > b.depth;
  if (a.distance != b.distance) return a.distance < b.distance;
  return false;
}

}  // namespace

EventSystem* EventSystem::current() { return currentSystem; }

void EventSystem::onCreated() { currentSystem = this; }

void EventSystem::onDestroyed() {
  // Destroying an older system must not clear a newer one that has replaced it.
  if (currentSystem == this) currentSystem = nullptr;
}

BaseInputModule* EventSystem::currentInputModule() const { return getComponent<BaseInputModule>(); }

void EventSystem::onFrame() {
  if (BaseInputModule* module = currentInputModule(); module && module->isActiveAndEnabled()) module->process();
}

void EventSystem::raycastAll(PointerEventData& eventData, std::vector<RaycastResult>& results) {
  results.clear();
  const auto& raycasters = BaseRaycaster::active();
  // An index survives the list growing and moving if a raycast enables another raycaster.
  for (std::size_t i = 0; i < raycasters.size(); ++i) {
    BaseRaycaster* r = raycasters[i];
    if (r->isActiveAndEnabled()) r->raycast(eventData, results);
  }
  // Insertion sort: stable, and it needs no buffer (std::stable_sort would allocate one).
  for (std::size_t i = 1; i < results.size(); ++i)
    for (std::size_t j = i; j > 0 && before(results[j], results[j - 1]); --j) std::swap(results[j], results[j - 1]);
}

}  // namespace engine
