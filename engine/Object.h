#pragma once
// Base of everything that lives in the scene, and the handle that notices its destruction: a
// destroyed object counts as missing, so a `Ref` to it reads as empty even though other code still
// holds the handle.
#include <memory>
#include <type_traits>

namespace engine {

class Object {
 public:
  Object() : life_(std::make_shared<Life>()) {}
  // A copy is a new object with a life of its own (clones of template rows).
  Object(const Object&) : life_(std::make_shared<Life>()) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() { life_->alive = false; }

  bool alive() const { return life_->alive; }

 protected:
  // Called by the scene when the object is destroyed, before its memory goes.
  void markDead() { life_->alive = false; }

 private:
  template <class T> friend class Ref;
  friend class Scene;
  struct Life {
    bool alive = true;
  };
  std::shared_ptr<Life> life_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : target_(target), life_(target ? lifeOf(target) : nullptr) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : target_(other.target_), life_(other.life_) {}

  T* get() const { return life_ && life_->alive ? target_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }
  void reset() {
    target_ = nullptr;
    life_.reset();
  }

 private:
  template <class U> friend class Ref;
  static std::shared_ptr<Object::Life> lifeOf(const Object* o) { return o->life_; }
  T* target_ = nullptr;
  std::shared_ptr<Object::Life> life_;
};

}  // namespace engine
