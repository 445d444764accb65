#include "tracking/CoroutineUtils.h"

#include <memory>
#include <utility>

#include "engine/Engine.h"
#include "engine/MainThread.h"

CoroutineUtils::WaitHandle CoroutineUtils::WaitTimeTodo(std::function<void()> callback, float time) {
  if (!engine::isMainThread()) {
    // A worker must not touch the scene: the main thread starts the wait at the next frame.
    engine::postToMainThread(
        [callback = std::move(callback), time]() mutable { WaitTimeTodo(std::move(callback), time); });
    return {};
  }
  return CoroutineRunner::Ins().WaitWithCallback(time, std::move(callback));
}

void CoroutineUtils::StopCoroutine(WaitHandle handle) {
  if (!handle) return;
  if (!engine::isMainThread()) {
    engine::postToMainThread([handle] { StopCoroutine(handle); });
    return;
  }
  CoroutineRunner::Ins().StopCoroutineSafe(handle);
}

CoroutineUtils::CoroutineRunner& CoroutineUtils::CoroutineRunner::Ins() {
  // A runner whose destruction is pending goes at the end of this frame with its waits.
  if (CoroutineRunner* runner = _instance.get(); runner && !runner->object().destroyRequested()) return *runner;
  engine::Scene& scene = engine::Engine::current().scene();
  engine::SceneObject& holder = scene.create(kRunnerName);
  scene.keepAcrossReload(holder);
  CoroutineRunner& runner = holder.addComponent<CoroutineRunner>();
  _instance = &runner;
  return runner;
}

void CoroutineUtils::CoroutineRunner::onCreated() { _instance = this; }

void CoroutineUtils::CoroutineRunner::onDestroyed() {
  // The engine drops this component's routines with it, so none of these can run any more.
  _callbacks.clear();
  if (_instance.get() == this) _instance.reset();
}

CoroutineUtils::WaitHandle CoroutineUtils::CoroutineRunner::WaitWithCallback(float time,
                                                                              std::function<void()> callback) {
  // The completion needs the handle, which exists only once the routine has been started; the
  // routine always waits at least one frame, so the slot is filled before the completion can run.
  auto slot = std::make_shared<WaitHandle>();
  const WaitHandle handle = startRoutine(WaitRoutine(time, callback, [this, slot] { _callbacks.erase(slot->id); }));
  *slot = handle;
  _callbacks[handle.id] = std::move(callback);
  return handle;
}

void CoroutineUtils::CoroutineRunner::StopCoroutineSafe(WaitHandle handle) {
  if (!handle) return;
  stopRoutine(handle);
  _callbacks.erase(handle.id);
}

engine::Routine CoroutineUtils::CoroutineRunner::WaitRoutine(float time, std::function<void()> callback,
                                                             std::function<void()> completion) {
  co_await engine::waitSeconds(static_cast<double>(time));
  if (callback) callback();
  if (completion) completion();
}
