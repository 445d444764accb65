#pragma once
// A component: behaviour attached to a scene object. The engine calls its hooks in the frame order
// documented in Engine.h, each inside a guard that logs an exception and goes on.
//
// Life of a component:
//   created   once, when it is added to an object that is active in the hierarchy (or when the
//             object first becomes active);
//   enabled   after created, and whenever it or its object is switched back on;
//   started   once, at the start of the first frame after it was enabled (never in the frame it was
//             added), before its first per-frame call;
//   destroyed once, at the end of the frame in which destroy() was asked for (disabled first).
// Routines and delayed calls of a component stop when it is destroyed or its object is switched off.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/Object.h"
#include "engine/Routine.h"

// The template lookups below are defined in SceneObject.h, which includes this file.

namespace engine {

class SceneObject;
class Transform;

class Component : public Object {
 public:
  Component() = default;
  Component(const Component& other) : Object(other), enabled_(other.enabled_) {}
  ~Component() override = default;

  virtual std::string_view typeName() const = 0;
  // A copy for a cloned object; null when the component cannot be copied.
  virtual std::unique_ptr<Component> cloneComponent() const = 0;

  SceneObject& object() const { return *object_; }
  Transform& transform() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  template <class T> T* getComponent() const;
  template <class T> T* getComponentInChildren(bool includeInactive = false) const;
  template <class T> T* getComponentInParent() const;

  // Routines run on the frame loop after the per-frame calls; see Routine.h.
  RoutineHandle startRoutine(Routine routine);
  void stopRoutine(RoutineHandle handle);
  void stopAllRoutines();

  // Calls an operation of this component that it offers to scene controls, by name, after `delay`
  // seconds of game time (0: in the routine phase of the next frame).
  void invoke(std::string_view operation, double delay);
  // The same, then again every `repeatRate` seconds of game time until cancelled (a rate of 0 or
  // less: once).
  void invokeRepeating(std::string_view operation, double delay, double repeatRate);
  void cancelInvoke(std::string_view operation);
  void cancelAllInvokes();
  bool isInvoking(std::string_view operation) const;

 protected:
  virtual void onCreated() {}
  virtual void onEnabled() {}
  virtual void onStart() {}
  virtual void onFixedStep() {}
  virtual void onFrame() {}
  virtual void onAfterFrame() {}
  virtual void onGui() {}
  virtual void onDisabled() {}
  virtual void onDestroyed() {}
  virtual void onPause(bool /*paused*/) {}
  virtual void onQuit() {}

 private:
  friend class SceneObject;
  friend class Scene;
  friend class Engine;

  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // onEnabled ran and onDisabled has not
  bool destroyRequested_ = false;
};

template <class T>
std::unique_ptr<Component> cloneIfCopyable(const T& original) {
  if constexpr (std::is_copy_constructible_v<T>) {
    return std::make_unique<T>(original);
  } else {
    return nullptr;
  }
}

}  // namespace engine

// Every component class states its type name once; the by-name registry and the console use it.
#define ENGINE_COMPONENT(Type)                                             \
 public:                                                                   \
  static constexpr std::string_view kTypeName = #Type;                     \
  std::string_view typeName() const override { return kTypeName; }         \
  std::unique_ptr<engine::Component> cloneComponent() const override {     \
    return engine::cloneIfCopyable<Type>(*this);                           \
  }                                                                        \
                                                                           \
 private:
