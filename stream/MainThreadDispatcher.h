#pragma once
// Hands actions from any thread to the main thread, where they run at the start of a later frame,
// at most 64 per frame, in the order they were enqueued. The queue lives for the whole process; a
// hidden object that survives scene changes drains it once per frame. Actions enqueued on another
// thread also wake the main thread while it pauses between frames and run then, within the same
// 64 as the next frame's drain.
//
// The drain object is only ever made on the main thread: an Enqueue on another thread while none
// exists queues the action and asks the main thread to make the object, so the action still runs.
#include <atomic>
#include <cstddef>
#include <functional>

#include "engine/Scene.h"

namespace ZEDStreaming {

class MainThreadDispatcher : public engine::Component {
  ENGINE_COMPONENT(MainThreadDispatcher)
 public:
  using Action = std::function<void()>;
  static constexpr int kMaxActionsPerFrame = 64;
  static constexpr const char* kObjectName = "[MainThreadDispatcher]";

  // Any thread. A missing (empty) action is queued too and skipped in its turn.
  static void Enqueue(Action action);
  // Whether a live dispatcher is registered (any thread).
  static bool HasInstance() { return instance_.load(std::memory_order_acquire) != nullptr; }
  // Actions waiting (approximate while producers run; exact on the main thread between frames).
  static std::size_t PendingCount();

 protected:
  void onCreated() override;
  void onFrame() override;
  void onDestroyed() override;

 private:
  static void Initialize();
  static void Drain();
  static void DrainPromptly();

  static std::atomic<MainThreadDispatcher*> instance_;
};

}  // namespace ZEDStreaming
