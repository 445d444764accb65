/*
 * Keeps handlers in a list that is never changed in place: subscribing and unsubscribing copy it
 * and swap the copy in under the mutex. Raising walks a snapshot with the lock released, so a
 * handler may itself subscribe or unsubscribe without deadlock.
 */
#include "interface/pointing/ParameterlessEvent.h"

#include "engine/Log.h"

using engine::Log;

std::shared_ptr<const ParameterlessEvent::List> ParameterlessEvent::snapshot() const {
  std::lock_guard lock(mutex_);
  return list_;
}

ParameterlessEvent::Id ParameterlessEvent::subscribe(std::function<void()> handler) {
  auto entry = std::make_shared<const std::function<void()>>(std::move(handler));
  std::lock_guard lock(mutex_);
  auto next = std::make_shared<List>(*list_);
  const Id id = nextId_++;
  next->emplace_back(id, std::move(entry));
  list_ = std::move(next);
  return id;
}

void ParameterlessEvent::unsubscribe(Id id) {
  std::lock_guard lock(mutex_);
  auto next = std::make_shared<List>(*list_);
  std::erase_if(*next, [id](const auto& e) { return e.first == id; });
  list_ = std::move(next);
}

bool ParameterlessEvent::hasSubscribers() const { return !snapshot()->empty(); }

void ParameterlessEvent::raise() const {
  // A handler removed while this raise is running is still called from the snapshot.
  const std::shared_ptr<const List> list = snapshot();
  for (const auto& [id, handler] : *list) {
    try {
      (*handler)();
    } catch (const std::exception& e) {
      Log::exception(e, "DeviceChange subscriber");
    }
  }
}
