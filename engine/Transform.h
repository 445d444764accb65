#pragma once
// Position, rotation and scale of a scene object, relative to its parent, with ordered children.
// World values are derived from the chain of parents on demand (scale is applied per axis before
// rotation, so a non-uniformly scaled parent with a rotated child gives the usual lossy scale).
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace engine {

class SceneObject;

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;
  ~Transform();

  SceneObject& object() const { return *owner_; }

  Transform* parent() const { return parent_; }
  // Keeps the world pose when `keepWorldPose`, else the local pose; appended as the last child.
  void setParent(Transform* parent, bool keepWorldPose = true);
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* child(int index) const;
  int siblingIndex() const;
  void setSiblingIndex(int index);
  // "a/b/c": a child named a, its child b, ...
  Transform* find(std::string_view path) const;

  const Vector3& localPosition() const { return localPosition_; }
  const Quaternion& localRotation() const { return localRotation_; }
  const Vector3& localScale() const { return localScale_; }
  void setLocalPosition(const Vector3& p) { localPosition_ = p; }
  void setLocalRotation(const Quaternion& r) { localRotation_ = r; }
  void setLocalScale(const Vector3& s) { localScale_ = s; }
  void setLocalPose(const Vector3& p, const Quaternion& r) {
    localPosition_ = p;
    localRotation_ = r;
  }

  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 lossyScale() const;
  void setPosition(const Vector3& world);
  void setRotation(const Quaternion& world);
  void setPositionAndRotation(const Vector3& world, const Quaternion& rotation);

  Vector3 localEulerAngles() const;
  void setLocalEulerAngles(const Vector3& degrees);
  Vector3 eulerAngles() const;
  void setEulerAngles(const Vector3& degrees);

  Vector3 forward() const;
  Vector3 up() const;
  Vector3 right() const;

  Vector3 transformPoint(const Vector3& local) const;
  Vector3 inverseTransformPoint(const Vector3& world) const;
  Vector3 transformDirection(const Vector3& local) const;
  Vector3 inverseTransformDirection(const Vector3& world) const;

  // Turns so that forward points at `target`, with up as close to `worldUp` as possible.
  void lookAt(const Vector3& target, const Vector3& worldUp = Vector3{0, 1, 0});

  // Scene side: a subtree being destroyed forgets its links, so that no transform of it looks at
  // another one already freed.
  void forgetHierarchyForDestroy() {
    children_.clear();
    parent_ = nullptr;
  }

 private:
  SceneObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{0, 0, 0};
  Quaternion localRotation_{0, 0, 0, 1};
  Vector3 localScale_{1, 1, 1};
};

}  // namespace engine
