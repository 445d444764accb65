/*
 * Keeps one shared list of raycasters, each entered once in the order they were enabled, for
 * EventSystem::raycastAll to walk.
 */
#include "engine/canvas/BaseRaycaster.h"

#include <algorithm>

namespace engine {
namespace {

std::vector<BaseRaycaster*>& registry() {
  static std::vector<BaseRaycaster*> raycasters;
  return raycasters;
}

}  // namespace

const std::vector<BaseRaycaster*>& BaseRaycaster::active() { return registry(); }

void BaseRaycaster::onEnabled() {
  auto& r = registry();
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}
void BaseRaycaster::onDisabled() { std::erase(registry(), this); }
// Erasing an absent pointer changes nothing.
void BaseRaycaster::onDestroyed() { std::erase(registry(), this); }

}  // namespace engine
