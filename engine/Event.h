#pragma once
// A panel or component event: listeners are called in the order they were added, each in a guard,
// so one failing listener neither stops the others nor the frame. Copying an event (a cloned
// template row) gives an event without listeners: listeners belong to the object they were added on.
#include <cstdint>
#include <functional>
#include <memory>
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
    listeners_.push_back({nextId_, std::make_shared<Listener>(std::move(listener)), 0});
    return nextId_++;
  }
  void removeListener(ListenerId id) {
    for (auto& e : listeners_)
      if (e.id == id && e.removedAt == 0) e.removedAt = calls_ + 1;
    compact();
  }
  void removeAllListeners() {
    for (auto& e : listeners_)
      if (e.removedAt == 0) e.removedAt = calls_ + 1;
    compact();
  }
  std::size_t listenerCount() const {
    std::size_t n = 0;
    for (const auto& e : listeners_) n += e.removedAt == 0 ? 1 : 0;
    return n;
  }

  // Every listener there was when the call began is called, even one removed meanwhile; listeners
  // added meanwhile wait for the next call. Nothing is copied but a shared pointer per listener,
  // so raising an event allocates nothing.
  void invoke(Args... args) const {
    const std::size_t count = listeners_.size();
    const std::uint64_t call = ++calls_;
    ++dispatching_;
    for (std::size_t i = 0; i < count && i < listeners_.size(); ++i) {
      // Removed before this call began (by an outer call's listener): not one of this call's.
      if (listeners_[i].removedAt != 0 && listeners_[i].removedAt <= call) continue;
      const std::shared_ptr<Listener> listener = listeners_[i].listener;
      try {
        (*listener)(args...);
      } catch (const std::exception& e) {
        Log::exception(e, "event listener");
      }
    }
    --dispatching_;
    compact();
  }

 private:
  struct Entry {
    ListenerId id;
    std::shared_ptr<Listener> listener;
    std::uint64_t removedAt;  // 0 while listed; else the number of the first call begun after
  };

  // Removed entries stay while a call walks the list, so that its indices hold.
  void compact() const {
    if (dispatching_ == 0) std::erase_if(listeners_, [](const Entry& e) { return e.removedAt != 0; });
  }

  mutable std::vector<Entry> listeners_;
  mutable int dispatching_ = 0;
  mutable std::uint64_t calls_ = 0;
  ListenerId nextId_ = 1;
};

}  // namespace engine
