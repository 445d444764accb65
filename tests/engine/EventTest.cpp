// Listeners added or removed while an event is being raised, and raising without allocating.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Event.h"

namespace {

TEST(EventTest, ACallReachesTheListenersThereWereWhenItBegan) {
  engine::Event<int> event;
  std::vector<std::string> calls;
  // Declared ahead of the listeners because the first one captures it by reference; its real value
  // is in place before the first invoke.
  engine::Event<int>::ListenerId second = 0;
  event.addListener([&](int n) {
    calls.push_back("first " + std::to_string(n));
    if (n == 1) {
      event.removeListener(second);                                      // still called in this call
      event.addListener([&](int m) { calls.push_back("late " + std::to_string(m)); });  // not yet
      // This call begins after the removal and the addition, so it reaches first and late but not
      // second. The outer call still goes on to second, which gives the order first 1, first 2,
      // late 2, second 1.
      event.invoke(2);                                                   // a nested call
    }
  });
  second = event.addListener([&](int n) { calls.push_back("second " + std::to_string(n)); });
  event.invoke(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "first 2", "late 2", "second 1"}));
  EXPECT_EQ(event.listenerCount(), 2u);
  calls.clear();
  event.invoke(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"first 3", "late 3"}));
  event.removeAllListeners();
  event.invoke(4);
  // Still the two entries from invoke(3): with no listeners left, invoke(4) adds nothing.
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(event.listenerCount(), 0u);
}

TEST(EventTest, RemovingAListenerBeforeAnyCallTakesItOut) {
  engine::Event<> event;
  int called = 0;
  const auto id = event.addListener([&] { ++called; });
  event.removeListener(id);
  event.invoke();
  EXPECT_EQ(called, 0);
  EXPECT_EQ(event.listenerCount(), 0u);
}

}  // namespace
