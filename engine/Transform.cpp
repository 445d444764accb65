/*
 * Stores only the local pose and works out world values by walking up the parents at each call, so
 * moving a parent needs no update of its children. The world setters convert back into the
 * parent's space. Parent and child links are plain pointers that setParent() and the destructor
 * keep matched on both sides.
 */
#include "engine/Transform.h"

#include <algorithm>

#include "engine/SceneObject.h"

namespace engine {
namespace {

Vector3 divide(const Vector3& v, const Vector3& s) {
  // An axis scaled to 0 cannot be undone; it gives 0 here instead of infinity or NaN.
  auto safe = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
  return {safe(v.x, s.x), safe(v.y, s.y), safe(v.z, s.z)};
}

Vector3 multiply(const Vector3& v, const Vector3& s) { return {v.x * s.x, v.y * s.y, v.z * s.z}; }

}  // namespace

Transform::~Transform() {
  if (parent_) std::erase(parent_->children_, this);
  for (Transform* c : children_) c->parent_ = nullptr;
}

void Transform::setParent(Transform* parent, bool keepWorldPose) {
  if (parent == parent_) return;
  for (Transform* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // Read before the links change, because both values depend on the current parent.
  const Vector3 worldPosition = position();
  const Quaternion worldRotation = rotation();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  // Only position and rotation are restored; the local scale stays, so the world size can change
  // under a scaled parent.
  if (keepWorldPose) setPositionAndRotation(worldPosition, worldRotation);
  // The new ancestors may be active where the old ones were not, or the reverse.
  if (owner_) owner_->propagateActivity();
}

Transform* Transform::child(int index) const {
  return index >= 0 && index < childCount() ? children_[static_cast<std::size_t>(index)] : nullptr;
}

int Transform::siblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

void Transform::setSiblingIndex(int index) {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  // Removed first, so the index counts places in the final order. Moving A to 2 in A, B, C leaves
  // B, C, allows 0 to 2, and gives B, C, A.
  std::erase(siblings, this);
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
}

Transform* Transform::find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (Transform* c : children_) {
    if (c->owner_->destroyRequested() || c->owner_->name() != head) continue;
    if (slash == std::string_view::npos) return c;
    // A child whose subtree lacks the rest of the path does not end the search; a later sibling of
    // the same name may have it.
    if (Transform* found = c->find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

Vector3 Transform::position() const {
  return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

Vector3 Transform::lossyScale() const {
  // Multiplies axis by axis and leaves rotation out, so it is only approximate when rotated
  // children sit under unevenly scaled parents.
  return parent_ ? multiply(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::setPosition(const Vector3& world) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(world) : world;
}

void Transform::setRotation(const Quaternion& world) {
  // Solves parent * local = world for local; the inverse must stand on the left because rotations
  // do not commute.
  localRotation_ = parent_ ? parent_->rotation().inverse() * world : world;
}

void Transform::setPositionAndRotation(const Vector3& world, const Quaternion& rotation) {
  setPosition(world);
  setRotation(rotation);
}

Vector3 Transform::localEulerAngles() const { return localRotation_.eulerAngles(); }
void Transform::setLocalEulerAngles(const Vector3& degrees) { localRotation_ = Quaternion::fromEuler(degrees); }
Vector3 Transform::eulerAngles() const { return rotation().eulerAngles(); }
void Transform::setEulerAngles(const Vector3& degrees) { setRotation(Quaternion::fromEuler(degrees)); }

Vector3 Transform::forward() const { return rotation() * Vector3{0, 0, 1}; }
Vector3 Transform::up() const { return rotation() * Vector3{0, 1, 0}; }
Vector3 Transform::right() const { return rotation() * Vector3{1, 0, 0}; }

Vector3 Transform::transformPoint(const Vector3& local) const {
  // Scale, then rotate, then move. With scale 2, no rotation and position (5, 0, 0), the local
  // point (1, 0, 0) becomes (7, 0, 0) in the parent's space.
  Vector3 p = localPosition_ + localRotation_ * multiply(localScale_, local);
  return parent_ ? parent_->transformPoint(p) : p;
}

Vector3 Transform::inverseTransformPoint(const Vector3& world) const {
  const Vector3 inParent = parent_ ? parent_->inverseTransformPoint(world) : world;
  // Undoes those steps in reverse order, once the ancestors' share is removed: (7 - 5) / 2 gives
  // back 1.
  return divide(localRotation_.inverse() * (inParent - localPosition_), localScale_);
}

// Rotation only: position and scale do not affect a direction.
Vector3 Transform::transformDirection(const Vector3& local) const { return rotation() * local; }

Vector3 Transform::inverseTransformDirection(const Vector3& world) const { return rotation().inverse() * world; }

void Transform::lookAt(const Vector3& target, const Vector3& worldUp) {
  const Vector3 direction = target - position();
  // A target at the transform's own position gives no direction, so the rotation is left as it is.
  if (direction.x == 0 && direction.y == 0 && direction.z == 0) return;
  setRotation(Quaternion::lookRotation(direction, worldUp));
}

}  // namespace engine
