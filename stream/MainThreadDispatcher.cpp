#include "stream/MainThreadDispatcher.h"

#include <exception>
#include <memory>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/MainThread.h"

namespace ZEDStreaming {

namespace {

// Many producers, one consumer, no lock: producers swap themselves in at the head and link the
// previous head to their node; the consumer walks from the tail. A producer between its two steps
// leaves a link missing for a moment, which the consumer reads as "empty for now".
class ActionQueue {
 public:
  ActionQueue() : head_(&stub_), tail_(&stub_) {}
  ActionQueue(const ActionQueue&) = delete;
  ActionQueue& operator=(const ActionQueue&) = delete;

  void push(MainThreadDispatcher::Action action) {
    auto* node = new Node{std::move(action), {nullptr}};
    count_.fetch_add(1, std::memory_order_relaxed);
    Node* previous = head_.exchange(node, std::memory_order_acq_rel);
    previous->next.store(node, std::memory_order_release);
  }

  // Consumer only. False when nothing is ready.
  bool pop(MainThreadDispatcher::Action& out) {
    Node* tail = tail_;
    Node* next = tail->next.load(std::memory_order_acquire);
    if (tail == &stub_) {
      if (!next) return false;
      tail_ = next;
      tail = next;
      next = next->next.load(std::memory_order_acquire);
    }
    if (next) {
      tail_ = next;
      out = std::move(tail->action);
      delete tail;
      count_.fetch_sub(1, std::memory_order_relaxed);
      return true;
    }
    if (tail != head_.load(std::memory_order_acquire)) return false;  // a producer is mid-push
    // Put the stub back behind the last node so that the last node can be taken.
    stub_.next.store(nullptr, std::memory_order_relaxed);
    Node* previous = head_.exchange(&stub_, std::memory_order_acq_rel);
    previous->next.store(&stub_, std::memory_order_release);
    next = tail->next.load(std::memory_order_acquire);
    if (!next) return false;
    tail_ = next;
    out = std::move(tail->action);
    delete tail;
    count_.fetch_sub(1, std::memory_order_relaxed);
    return true;
  }

  std::size_t size() const { return count_.load(std::memory_order_relaxed); }

 private:
  struct Node {
    MainThreadDispatcher::Action action;
    std::atomic<Node*> next;
  };
  Node stub_{{}, {nullptr}};
  std::atomic<Node*> head_;
  Node* tail_;
  std::atomic<std::size_t> count_{0};
};

// Created at first use, never replaced, never destroyed: actions may still be queued at exit.
ActionQueue& queue() {
  static auto* instance = new ActionQueue();
  return *instance;
}

std::atomic<bool> creationPosted{false};
// A drain between frames has been asked of the main thread and has not started yet.
std::atomic<bool> promptDrainPosted{false};
// Actions run since the last per-frame drain: the drains between frames share its 64.
int ranSinceFrameDrain = 0;  // main thread only

}  // namespace

std::atomic<MainThreadDispatcher*> MainThreadDispatcher::instance_{nullptr};

void MainThreadDispatcher::Enqueue(Action action) {
  if (!HasInstance()) Initialize();
  queue().push(std::move(action));
  // What another thread hands over (a decoded picture) should not wait up to a whole frame: the
  // main thread drains as soon as it pauses between frames. One request covers every action queued
  // until that drain starts.
  if (!engine::isMainThread() && !promptDrainPosted.exchange(true)) engine::postPromptlyToMainThread(DrainPromptly);
}

void MainThreadDispatcher::DrainPromptly() {
  promptDrainPosted.store(false);
  if (HasInstance()) Drain();
}

std::size_t MainThreadDispatcher::PendingCount() { return queue().size(); }

void MainThreadDispatcher::Initialize() {
  if (HasInstance()) return;
  if (!engine::isMainThread()) {
    // Objects are made on the main thread only; one request is enough however many threads ask.
    if (!creationPosted.exchange(true)) {
      engine::postToMainThread([] {
        creationPosted.store(false);
        Initialize();
      });
    }
    return;
  }
  creationPosted.store(false);
  if (!engine::Engine::exists()) return;
  engine::Scene& scene = engine::Engine::current().scene();
  engine::SceneObject& object = scene.create(kObjectName);
  scene.keepAcrossReload(object);
  object.addComponent<MainThreadDispatcher>();
}

void MainThreadDispatcher::onCreated() {
  MainThreadDispatcher* expected = nullptr;
  instance_.compare_exchange_strong(expected, this, std::memory_order_acq_rel);
}

void MainThreadDispatcher::onDestroyed() {
  MainThreadDispatcher* expected = this;
  instance_.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

void MainThreadDispatcher::onFrame() {
  if (instance_.load(std::memory_order_acquire) != this) return;
  Drain();
  ranSinceFrameDrain = 0;
}

void MainThreadDispatcher::Drain() {
  Action action;
  for (; ranSinceFrameDrain < kMaxActionsPerFrame; ++ranSinceFrameDrain) {
    if (!queue().pop(action)) return;
    if (!action) continue;
    try {
      action();
    } catch (const std::exception& e) {
      // The rest stays queued for the next frame.
      engine::Log::exception(e, "MainThreadDispatcher action");
      ranSinceFrameDrain = kMaxActionsPerFrame;
      return;
    } catch (...) {
      engine::Log::error("MainThreadDispatcher: an action failed with an unknown exception");
      ranSinceFrameDrain = kMaxActionsPerFrame;
      return;
    }
    action = nullptr;
  }
}

}  // namespace ZEDStreaming
