#include "interface/pointing/ParameterlessEvent.h"

#include "engine/Log.h"

using engine::Log;

ParameterlessEvent::Id ParameterlessEvent::subscribe(
    std::function<void()> handler) {
  const Id id = nextId_.fetch_add(1);
  auto entry = std::make_shared<const std::function<void()>>(std::move(handler));
  std::shared_ptr<const List> old = list_.load();
  std::shared_ptr<const List> next;
  do {
    auto copy = std::make_shared<List>(*old);
    copy->emplace_back(id, entry);
    next = std::move(copy);
  } while (!list_.compare_exchange_weak(old, next));
  return id;
}

void ParameterlessEvent::unsubscribe(Id id) {
  std::shared_ptr<const List> old = list_.load();
  std::shared_ptr<const List> next;
  do {
    auto copy = std::make_shared<List>(*old);
    std::erase_if(*copy, [id](const auto& e) { return e.first == id; });
    next = std::move(copy);
  } while (!list_.compare_exchange_weak(old, next));
}

bool ParameterlessEvent::hasSubscribers() const { return !list_.load()->empty(); }

void ParameterlessEvent::raise() const {
  const std::shared_ptr<const List> snapshot = list_.load();
  for (const auto& [id, handler] : *snapshot) {
    try {
      (*handler)();
    } catch (const std::exception& e) {
      Log::exception(e, "DeviceChange subscriber");
    }
  }
}

