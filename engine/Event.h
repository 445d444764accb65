#pragma once
// A panel or component event: listeners are called in the order they were added, each in a guard,
// so one failing listener neither stops the others nor the frame. Copying an event (a cloned
// template row) gives an event without listeners: listeners belong to the object they were added on.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"

namespace engine {

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;
  using ListenerId = int;

  Event() = default;
  Event(const Event&) {}
  Event& operator=(const Event&) { return *this; }

  ListenerId addListener(Listener listener) {
    listeners_.push_back({nextId_, std::move(listener)});
    return nextId_++;
  }
  void removeListener(ListenerId id) {
    std::erase_if(listeners_, [id](const auto& e) { return e.first == id; });
  }
  void removeAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

  void invoke(Args... args) const {
    // A listener may add or remove listeners; work on a copy.
    auto snapshot = listeners_;
    for (auto& [id, listener] : snapshot) {
      try {
        listener(args...);
      } catch (const std::exception& e) {
        Log::exception(e, "event listener");
      }
    }
  }

 private:
  std::vector<std::pair<ListenerId, Listener>> listeners_;
  ListenerId nextId_ = 1;
};

}  // namespace engine
