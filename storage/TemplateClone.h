#pragma once
// A clone of a template row keeps references that point into the template (the scene copies
// fields as they are). These find, in the clone, the object or component that sits where the
// template's one sits: the same child positions from the root down.
#include <cstddef>
#include <vector>

#include "engine/Scene.h"

class TemplateClone {
 public:
  // The object in `cloneRoot` at the position that `inTemplate` has under `templateRoot`; null
  // when `inTemplate` is not inside the template or the clone lacks that position.
  static engine::SceneObject* Counterpart(const engine::SceneObject& templateRoot, const engine::SceneObject* inTemplate,
                                          engine::SceneObject& cloneRoot) {
    if (!inTemplate) return nullptr;
    std::vector<std::size_t> positions;
    for (const engine::SceneObject* o = inTemplate; o != &templateRoot;) {
      const engine::Transform* parent = o->transform().parent();
      if (!parent) return nullptr;
      const auto& siblings = parent->children();
      std::size_t index = 0;
      while (index < siblings.size() && &siblings[index]->object() != o) ++index;
      positions.push_back(index);
      o = &parent->object();
    }
    engine::SceneObject* at = &cloneRoot;
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
      const auto& children = at->transform().children();
      if (*it >= children.size()) return nullptr;
      at = &children[*it]->object();
    }
    return at;
  }

  // The component of type T on the counterpart of `inTemplate`'s object.
  template <class T>
  static T* Counterpart(const engine::SceneObject& templateRoot, const T* inTemplate, engine::SceneObject& cloneRoot) {
    if (!inTemplate) return nullptr;
    engine::SceneObject* object = Counterpart(templateRoot, &inTemplate->object(), cloneRoot);
    return object ? object->template getComponent<T>() : nullptr;
  }
};
