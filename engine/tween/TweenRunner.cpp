/*
 * Keeps one runner component alive in the scene and hands each frame's scaled and unscaled time to
 * Tweens::update().
 */
#include "engine/tween/TweenRunner.h"

#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/tween/Tween.h"

namespace engine {

TweenRunner* TweenRunner::instance_ = nullptr;

TweenRunner& TweenRunner::ensure() {
  if (instance_ && instance_->alive() && !instance_->object().destroyRequested()) return *instance_;
  Scene& scene = Engine::current().scene();
  SceneObject& runner = scene.create("Tween_Runner");
  scene.keepAcrossReload(runner);
  return runner.addComponent<TweenRunner>();
}

void TweenRunner::onCreated() { instance_ = this; }

void TweenRunner::onFrame() { Tweens::update(Time::delta(), Time::unscaledDelta()); }

void TweenRunner::onDestroyed() {
  // A runner awaiting destruction may already have been replaced through ensure(); its late end
  // must not drop the tweens its successor drives.
  if (instance_ != this) return;
  instance_ = nullptr;
  Tweens::forgetAll();
}

}  // namespace engine
