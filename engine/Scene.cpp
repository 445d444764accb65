/*
 * Builds, copies, looks up and tears down the object tree. One flat list owns the objects while
 * parent and child links live in their transforms, so a root is simply an object whose transform
 * has no parent. destroy() only flags and queues; flushDestroys() drains the queues later.
 * Objects, queued or destroyed at once, end in destroyNow(), which runs the hooks before it frees
 * memory.
 */
#include "engine/Scene.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace engine {

Scene::~Scene() { destroyAll(); }

SceneObject& Scene::create(std::string name, SceneObject* parent) {
  objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
  SceneObject& object = *objects_.back();
  // Keeps the fresh local pose, so the object starts at its parent's pose and not at the world
  // origin.
  if (parent) object.transform().setParent(&parent->transform(), false);
  return object;
}

SceneObject& Scene::instantiate(const SceneObject& original, SceneObject* parent) {
  // Built inactive so that no hook runs before the whole copy exists, then switched to the
  // original's own flag.
  SceneObject& copy = create(original.name(), parent);
  copy.activeSelf_ = false;
  copy.layer_ = original.layer_;
  copy.transform().setLocalPose(original.transform().localPosition(), original.transform().localRotation());
  copy.transform().setLocalScale(original.transform().localScale());
  for (const auto& component : original.components_) {
    if (component->destroyRequested_) continue;
    auto clone = component->cloneComponent();
    if (!clone) {
      Log::warning(std::string("cannot copy component ") + std::string(component->typeName()) + " of " + original.path());
      continue;
    }
    // The copy starts its own life: with these flags reset it gets its own onCreated and
    // onEnabled, whatever the original had already been through.
    clone->created_ = false;
    clone->started_ = false;
    clone->enabledCalled_ = false;
    clone->destroyRequested_ = false;
    clone->object_ = &copy;
    copy.components_.push_back(std::move(clone));
    registerComponent(*copy.components_.back());
  }
  // This copy is still inactive here, so a child that switches its own flag on is not yet active
  // in the hierarchy. Its hooks wait for propagateActivity() on the outermost copy.
  for (const Transform* child : original.transform().children()) {
    SceneObject& childCopy = instantiate(child->object(), &copy);
    (void)childCopy;
  }
  copy.activeSelf_ = original.activeSelf_;
  if (copy.activeSelf_) copy.propagateActivity();
  return copy;
}

void Scene::destroy(SceneObject& object) {
  if (object.destroyRequested_) return;
  object.destroyRequested_ = true;
  // Flagging the components too makes getComponent() skip them from now on, though they live until
  // the flush.
  for (auto& c : object.components_) c->destroyRequested_ = true;
  // Queued as a Ref because destroyImmediate() or the end of a parent may free the object before
  // the flush reaches it.
  pendingObjects_.push_back(Ref<SceneObject>(&object));
}

void Scene::destroy(Component& component) {
  if (component.destroyRequested_) return;
  component.destroyRequested_ = true;
  pendingComponents_.push_back(Ref<Component>(&component));
}

void Scene::destroyImmediate(SceneObject& object) { destroyNow(object); }

void Scene::keepAcrossReload(SceneObject& object) {
  // reload() looks at the flag on roots only, so it is set on the topmost ancestor and keeps that
  // whole tree.
  SceneObject* root = &object;
  while (root->transform().parent()) root = &root->transform().parent()->object();
  root->keepAcrossReload_ = true;
}

void Scene::reload(const std::function<void(Scene&)>& assemble) {
  // roots() returns its own vector, so destroyNow() can erase from objects_ during this loop.
  for (SceneObject* root : roots())
    if (!root->keepAcrossReload_) destroyNow(*root);
  if (assemble) assemble(*this);
}

SceneObject* Scene::find(std::string_view path) const {
  const auto slash = path.find('/');
  // For "Canvas/Console" the slash is at 6: the root name is "Canvas" and "Console" goes to
  // Transform::find(). Without a slash, substr(0, npos) takes the whole path.
  const std::string_view rootName = path.substr(0, slash);
  for (const auto& o : objects_) {
    if (o->transform().parent() || o->destroyRequested_ || o->name() != rootName) continue;
    if (slash == std::string_view::npos) return o.get();
    // If the rest is not found under this root, the search goes on with later roots of the same
    // name.
    if (Transform* t = o->transform().find(path.substr(slash + 1))) return &t->object();
  }
  return nullptr;
}

std::vector<SceneObject*> Scene::roots() const {
  std::vector<SceneObject*> result;
  for (const auto& o : objects_)
    if (!o->transform().parent()) result.push_back(o.get());
  return result;
}

Component* Scene::findComponentByType(std::string_view typeName, bool includeInactive) const {
  for (const auto& ref : order_)
    if (Component* c = ref.get())
      if (c->typeName() == typeName && !c->destroyRequested_ && (includeInactive || c->object().activeInHierarchy()))
        return c;
  return nullptr;
}

void Scene::flushDestroys() {
  // Destroy hooks may ask for more destroys; keep going until none are left.
  while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
    // Moved out so that hooks asking for more destroys fill the member queue, not the vector being
    // walked; the outer loop picks those up.
    auto components = std::move(pendingComponents_);
    pendingComponents_.clear();
    for (auto& ref : components) {
      Component* c = ref.get();
      if (!c) continue;
      SceneObject& owner = c->object();
      if (c->enabledCalled_) {
        // Cleared before the hook runs, so a nested pass does not call onDisabled again.
        c->enabledCalled_ = false;
        Engine::guarded(*c, "onDisabled", &Component::onDisabled);
      }
      if (c->created_) Engine::guarded(*c, "onDestroyed", &Component::onDestroyed);
      if (Engine::exists()) {
        Engine::current().stopRoutinesOf(*c);
        Engine::current().cancelInvokesOf(*c);
      }
      c->markDead();
      std::erase_if(owner.components_, [c](const auto& p) { return p.get() == c; });
    }
    // Objects come after components: a component queued on its own has had its hooks and is gone
    // before destroyNow() walks its object.
    auto objects = std::move(pendingObjects_);
    pendingObjects_.clear();
    for (auto& ref : objects)
      if (SceneObject* o = ref.get()) destroyNow(*o);
  }
  std::erase_if(order_, [](const Ref<Component>& r) { return !r; });
}

void Scene::destroyNow(SceneObject& object) {
  // The whole subtree: hooks first (children before their parents), then the memory.
  std::vector<SceneObject*> subtree;
  std::vector<SceneObject*> stack{&object};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    // Parents are recorded before their children. For A with children B and C the list is A, C, B,
    // so the reverse walk below runs the hooks for B, C, then A.
    subtree.push_back(o);
    for (Transform* child : o->transform().children()) stack.push_back(&child->object());
  }
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    SceneObject* o = *it;
    o->destroyRequested_ = true;
    for (auto& c : o->components_) {
      if (!c->alive()) continue;
      c->destroyRequested_ = true;
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        Engine::guarded(*c, "onDisabled", &Component::onDisabled);
      }
      if (c->created_) Engine::guarded(*c, "onDestroyed", &Component::onDestroyed);
      if (Engine::exists()) {
        Engine::current().stopRoutinesOf(*c);
        Engine::current().cancelInvokesOf(*c);
      }
      c->markDead();
    }
    o->markDead();
  }
  // Takes the subtree out of a surviving parent's child list. The propagateActivity() this
  // triggers calls no hooks here, as the components are already dead.
  object.transform().setParent(nullptr, false);
  // Must follow the detach above: it clears only each transform's own links, and a surviving
  // parent would keep a pointer to freed memory.
  for (SceneObject* o : subtree) o->transform().forgetHierarchyForDestroy();
  for (SceneObject* o : subtree) {
    auto found = std::find_if(objects_.begin(), objects_.end(), [o](const auto& p) { return p.get() == o; });
    if (found != objects_.end()) {
      // Moved out first: a component's destructor may look at the scene.
      std::unique_ptr<SceneObject> doomed = std::move(*found);
      objects_.erase(found);
    }
  }
  std::erase_if(order_, [](const Ref<Component>& r) { return !r; });
}

void Scene::destroyAll() {
  // Latest roots first: what was built later usually depends on what was built earlier.
  while (!objects_.empty()) {
    // Read afresh each round, since hooks may create or destroy objects meanwhile.
    auto roots = this->roots();
    if (roots.empty()) break;
    destroyNow(*roots.back());
  }
  pendingObjects_.clear();
  pendingComponents_.clear();
  order_.clear();
}

}  // namespace engine
