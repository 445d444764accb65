#pragma once
// The scene: every live object, in creation order. Objects are created here and destroyed through
// here; a destroy asked for during a frame takes effect at the end of that frame.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/SceneObject.h"

namespace engine {

class Scene {
 public:
  Scene() = default;
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  SceneObject& create(std::string name, SceneObject* parent = nullptr);
  // A deep copy of `original` (own flags, local pose, components, children) under `parent`.
  // Components are copied with their fields; references they hold still point where the
  // original's did, and event listeners are not copied.
  SceneObject& instantiate(const SceneObject& original, SceneObject* parent);

  // Deferred: the object (with its children) or component goes at the end of the frame; until then
  // it is still reachable but reports destroyRequested().
  void destroy(SceneObject& object);
  void destroy(Component& component);
  // At once (quit, tests, and the end-of-frame pass).
  void destroyImmediate(SceneObject& object);

  void keepAcrossReload(SceneObject& object);
  // Destroys every root object not kept across a reload, then runs `assemble` to build the new one.
  void reload(const std::function<void(Scene&)>& assemble);

  // "Canvas/Console/Connect": first root with the first name, then children by name.
  SceneObject* find(std::string_view path) const;
  std::vector<SceneObject*> roots() const;

  template <class T> T* findComponent(bool includeInactive = false) const;
  template <class T> std::vector<T*> findComponents(bool includeInactive = false) const;
  Component* findComponentByType(std::string_view typeName, bool includeInactive = false) const;

  // Engine side: components in the order they were attached, for the frame's passes.
  const std::vector<Ref<Component>>& componentsInOrder() const { return order_; }
  void registerComponent(Component& component) { order_.push_back(Ref<Component>(&component)); }
  void flushDestroys();
  void destroyAll();

 private:
  void destroyNow(SceneObject& object);
  void removeFromOwner(SceneObject& object);

  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<Ref<Component>> order_;
  std::vector<Ref<SceneObject>> pendingObjects_;
  std::vector<Ref<Component>> pendingComponents_;
};

template <class T>
T* Scene::findComponent(bool includeInactive) const {
  for (const auto& ref : order_)
    if (Component* c = ref.get())
      if (auto* t = dynamic_cast<T*>(c))
        if (!c->object().destroyRequested() && (includeInactive || c->object().activeInHierarchy())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Scene::findComponents(bool includeInactive) const {
  std::vector<T*> found;
  for (const auto& ref : order_)
    if (Component* c = ref.get())
      if (auto* t = dynamic_cast<T*>(c))
        if (!c->object().destroyRequested() && (includeInactive || c->object().activeInHierarchy())) found.push_back(t);
  return found;
}

}  // namespace engine
