/*
 * Ties a transform and a set of owned components to one named node of the scene. addComponent()
 * constructs a component and hands it to attach(), which takes ownership and runs its first hooks.
 * The lookup templates match by dynamic_cast and walk the transform links down or up, so they need
 * no index of their own. The bodies of Component's own lookups also stand here, where SceneObject
 * is complete.
 */
#pragma once
// A scene object: a name, an own active flag (and the derived active-in-hierarchy), a layer, a
// transform with ordered children, and components. Objects are made and destroyed through the Scene.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Operations.h"
#include "engine/Transform.h"

namespace engine {

class Component;
class Scene;

class SceneObject : public Object {
 public:
  SceneObject(Scene& scene, std::string name);
  ~SceneObject() override;
  // Not copyable: the transform and the components hold pointers back to this object.
  // Scene::instantiate() makes copies.
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // "Canvas/Console/Connect": the names from the root down.
  std::string path() const;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void setActive(bool active);

  int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }

  // Adds a component: created (and enabled) at once when the object is active in the hierarchy.
  template <class T, class... Args>
  T& addComponent(Args&&... args);

  template <class T> T* getComponent() const;
  template <class T> std::vector<T*> getComponents() const;
  template <class T> T* getComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  template <class T> T* getComponentInParent() const;
  Component* getComponentByType(std::string_view typeName) const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  bool destroyRequested() const { return destroyRequested_; }
  bool keptAcrossReload() const { return keepAcrossReload_; }

 private:
  // Scene sets the lifecycle flags and edits components_ directly; Transform calls
  // propagateActivity() after a change of parent.
  friend class Scene;
  friend class Component;
  friend class Transform;

  Component& attach(std::unique_ptr<Component> component);
  // Walks this object and its children after an activity or parent change, calling the hooks the
  // new state implies (idempotent).
  void propagateActivity();

  Scene* scene_;
  std::string name_;
  // The object's own flag only; it can be true while an inactive ancestor keeps the object
  // inactive in the hierarchy.
  bool activeSelf_ = true;
  int layer_ = 0;
  // Declared before components_, so it is destroyed after them and still exists while component
  // destructors run.
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  bool destroyRequested_ = false;
  // Scene::keepAcrossReload() sets this on the root of a tree, so for a child it stays false even
  // when its tree is kept.
  bool keepAcrossReload_ = false;
};

template <class T, class... Args>
T& SceneObject::addComponent(Args&&... args) {
  Operations::instance().ensureDescribed<T>();
  auto component = std::make_unique<T>(std::forward<Args>(args)...);
  // attach() returns the very component passed in, so the cast back to T is exact.
  return static_cast<T&>(attach(std::move(component)));
}

template <class T>
T* SceneObject::getComponent() const {
  // T may be a base class or interface as well as the concrete type; the first match in attachment
  // order wins.
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive() && !c->destroyRequested_) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponents() const {
  std::vector<T*> found;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested_) found.push_back(t);
  return found;
}

template <class T>
T* SceneObject::getComponentInChildren(bool includeInactive) const {
  // An inactive object ends the search for its whole subtree, since nothing below it can be active
  // in the hierarchy.
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  // The object itself comes first, then each child's subtree in sibling order, depth first.
  if (T* t = getComponent<T>()) return t;
  for (Transform* child : transform_.children())
    if (T* t = child->object().getComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> found;
  if (!includeInactive && !activeInHierarchy()) return found;
  // Same order as the single lookup, so the first element is normally what
  // getComponentInChildren() would return.
  for (T* t : getComponents<T>()) found.push_back(t);
  for (Transform* child : transform_.children())
    for (T* t : child->object().getComponentsInChildren<T>(includeInactive)) found.push_back(t);
  return found;
}

template <class T>
T* SceneObject::getComponentInParent() const {
  // Starts at this object, not at its parent, and ignores activity: components on inactive objects
  // are found too.
  for (const SceneObject* o = this; o; o = o->transform_.parent() ? &o->transform_.parent()->object() : nullptr)
    if (T* t = o->getComponent<T>()) return t;
  return nullptr;
}

// These go through object_, which attach() sets after construction, so a component's constructor
// cannot use them.
template <class T> T* Component::getComponent() const { return object_->getComponent<T>(); }
template <class T> T* Component::getComponentInChildren(bool includeInactive) const {
  return object_->getComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::getComponentInParent() const { return object_->getComponentInParent<T>(); }

}  // namespace engine
