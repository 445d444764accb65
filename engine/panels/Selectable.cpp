/*
 * Decides whether a control takes a user's action, testing its own state first and then the canvas
 * groups from its object up to the root. The first refusal supplies the reason.
 */
#include "engine/panels/Selectable.h"

#include "engine/panels/CanvasGroup.h"

namespace engine {

bool Selectable::acceptsUserAction(std::string* why) const {
  auto refuse = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (!object().activeInHierarchy()) return refuse("is not active");
  if (!enabled()) return refuse("is disabled");
  if (!interactable_) return refuse("is not interactable");
  for (const SceneObject* o = &object(); o; o = o->transform().parent() ? &o->transform().parent()->object() : nullptr) {
    for (CanvasGroup* group : o->getComponents<CanvasGroup>()) {
      if (group->enabled() && !group->interactable()) return refuse("is in a canvas group that is not interactable");
      // Tested after the group's own lock, so a group that ignores its parents can still refuse;
      // only groups further up are skipped.
      if (group->enabled() && group->ignoreParentGroups()) return true;
    }
  }
  return true;
}

}  // namespace engine
