#pragma once
// An event without arguments whose subscriber list is swapped whole in one compare-and-swap, so
// that subscribing and unsubscribing may happen on any thread while the main thread raises it.
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ParameterlessEvent {
 public:
  using Id = int;
  Id subscribe(std::function<void()> handler);
  void unsubscribe(Id id);
  bool hasSubscribers() const;
  // Calls every subscriber of the list as it is now, each in a guard.
  void raise() const;

 private:
  using List = std::vector<std::pair<Id, std::shared_ptr<const std::function<void()>>>>;
  std::atomic<std::shared_ptr<const List>> list_{std::make_shared<const List>()};
  std::atomic<Id> nextId_{1};
};
