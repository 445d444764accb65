#pragma once
// Delayed callbacks for plain code that owns no scene object: run a callback once, on the main
// thread, after a number of seconds of game time. The waits live on one runner object,
// "CoroutineUtils_Runner", made on first use and kept across scene reloads.
//
// WaitTimeTodo may be called from a worker thread: the request is handed to the main thread,
// which starts it in a later frame (requests keep their order) and the delay counts from there;
// the worker gets an empty handle back, since the wait does not exist yet when the call returns.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

#include "engine/Routine.h"
#include "engine/Scene.h"

class CoroutineUtils {
 public:
  // One pending wait; compares by identity. The empty handle stands for no wait at all.
  using WaitHandle = engine::RoutineHandle;

  class CoroutineRunner : public engine::Component {
    ENGINE_COMPONENT(CoroutineRunner)
   public:
    CoroutineRunner() = default;
    // The table of pending waits refers to this runner's own routines: a copy would be meaningless.
    CoroutineRunner(const CoroutineRunner&) = delete;
    CoroutineRunner& operator=(const CoroutineRunner&) = delete;

    // The runner, made first when there is none (or the engine destroyed the last one). Main thread.
    static CoroutineRunner& Ins();

    WaitHandle WaitWithCallback(float time, std::function<void()> callback);
    void StopCoroutineSafe(WaitHandle handle);

    // Whether `_callbacks` still holds an entry for the handle, and how many it holds.
    bool HasCallback(WaitHandle handle) const { return _callbacks.count(handle.id) != 0; }
    std::size_t PendingCount() const { return _callbacks.size(); }

   protected:
    void onCreated() override;
    void onDestroyed() override;

   private:
    engine::Routine WaitRoutine(float time, std::function<void()> callback, std::function<void()> completion);

    static inline engine::Ref<CoroutineRunner> _instance;
    std::map<std::uint64_t, std::function<void()>> _callbacks;
  };

  static constexpr const char* kRunnerName = "CoroutineUtils_Runner";

  static WaitHandle WaitTimeTodo(std::function<void()> callback, float time);
  // Main thread; a call from another thread is handed to the main thread like a request.
  static void StopCoroutine(WaitHandle handle);
};
