/*
 * Switches a component on and off with paired hook calls, and passes routine and delayed-call
 * requests to the current engine with this component as owner. Those requests throw when no engine
 * exists.
 */
#include "engine/Component.h"

#include "engine/Engine.h"

namespace engine {

Transform& Component::transform() const { return object_->transform(); }

const std::string& Component::name() const { return object_->name(); }

// Hooks run only for a created component that is not marked for destruction; otherwise just the
// flag changes. Switching on under an inactive object calls nothing either.
void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!object_ || !created_ || destroyRequested_) return;
  if (enabled && object_->activeInHierarchy() && !enabledCalled_) {
    // Set before the hook: if onEnabled itself calls setEnabled(false), the nested call sees true
    // here and runs the matching onDisabled.
    enabledCalled_ = true;
    Engine::guarded(*this, "onEnabled", &Component::onEnabled);
  } else if (!enabled && enabledCalled_) {
    enabledCalled_ = false;
    Engine::guarded(*this, "onDisabled", &Component::onDisabled);
  }
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyRequested_ && object_ && object_->activeInHierarchy();
}

RoutineHandle Component::startRoutine(Routine routine) { return Engine::current().startRoutine(*this, std::move(routine)); }
void Component::stopRoutine(RoutineHandle handle) { Engine::current().stopRoutine(handle); }
void Component::stopAllRoutines() { Engine::current().stopRoutinesOf(*this); }

void Component::invoke(std::string_view operation, double delay) { Engine::current().invoke(*this, operation, delay); }
void Component::invokeRepeating(std::string_view operation, double delay, double repeatRate) {
  Engine::current().invokeRepeating(*this, operation, delay, repeatRate);
}
void Component::cancelInvoke(std::string_view operation) { Engine::current().cancelInvoke(*this, operation); }
void Component::cancelAllInvokes() { Engine::current().cancelInvokesOf(*this); }
bool Component::isInvoking(std::string_view operation) const { return Engine::current().isInvoking(*this, operation); }

}  // namespace engine
