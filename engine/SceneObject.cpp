/*
 * Turns changes of activity into component hooks. attach() brings up a single new component, while
 * setActive() and a change of parent go through propagateActivity(), which walks the subtree.
 * created_ and enabledCalled_ record which hooks have run, so walking again repeats none of them.
 */
#include "engine/SceneObject.h"

#include "engine/Engine.h"
#include "engine/Log.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

std::string SceneObject::path() const {
  std::string p = name_;
  for (const Transform* t = transform_.parent(); t; t = t->parent()) p = t->object().name() + "/" + p;
  return p;
}

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->transform_.parent() ? &o->transform_.parent()->object() : nullptr)
    if (!o->activeSelf_) return false;
  return true;
}

void SceneObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  propagateActivity();
}

Component* SceneObject::getComponentByType(std::string_view typeName) const {
  for (const auto& c : components_)
    if (c->typeName() == typeName && !c->destroyRequested_) return c.get();
  return nullptr;
}

Component& SceneObject::attach(std::unique_ptr<Component> component) {
  // Stays valid after the move and when the vector grows, because the component itself lives on
  // the heap.
  Component& c = *component;
  c.object_ = this;
  components_.push_back(std::move(component));
  scene_->registerComponent(c);
  if (activeInHierarchy()) {
    c.created_ = true;
    Engine::guarded(c, "onCreated", &Component::onCreated);
    // onCreated may have disabled or destroyed the component, switched the object off, or already
    // caused onEnabled through propagateActivity(), so all of it is tested again.
    if (c.enabled_ && !c.destroyRequested_ && activeInHierarchy() && !c.enabledCalled_) {
      c.enabledCalled_ = true;
      Engine::guarded(c, "onEnabled", &Component::onEnabled);
    }
  }
  return c;
}

void SceneObject::propagateActivity() {
  const bool active = activeInHierarchy();
  // Components may switch objects on or off from their hooks; iterate by index over a stable count.
  const std::size_t count = components_.size();
  for (std::size_t i = 0; i < count && i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (c.destroyRequested_ || !c.alive()) continue;
    if (active) {
      if (!c.created_) {
        c.created_ = true;
        Engine::guarded(c, "onCreated", &Component::onCreated);
      }
      // Activity is asked again because a hook earlier in this walk may have switched the object
      // or an ancestor off.
      if (c.enabled_ && !c.enabledCalled_ && activeInHierarchy()) {
        c.enabledCalled_ = true;
        Engine::guarded(c, "onEnabled", &Component::onEnabled);
      }
    } else {
      if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        Engine::guarded(c, "onDisabled", &Component::onDisabled);
      }
      if (Engine::exists()) {
        Engine::current().stopRoutinesOf(c);
        Engine::current().cancelInvokesOf(c);
      }
    }
  }
  // Walks a copy of the child list, since hooks may add, move or remove children.
  for (Transform* child : std::vector<Transform*>(transform_.children())) child->object().propagateActivity();
}

}  // namespace engine
