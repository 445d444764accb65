#pragma once
// An event without arguments whose subscriber list is replaced whole on every change, so that
// subscribing and unsubscribing are atomic and may happen on any thread while the main thread
// raises it: a raise works on the list as it was when it began. The swap is guarded by a lock
// (the standard library's atomic shared pointer is not understood by the thread sanitizer).
#include <functional>
#include <memory>
#include <mutex>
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
  std::shared_ptr<const List> snapshot() const;

  mutable std::mutex mutex_;
  std::shared_ptr<const List> list_ = std::make_shared<const List>();
  Id nextId_ = 1;
};
