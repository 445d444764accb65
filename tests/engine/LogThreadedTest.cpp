/*
 * Checks how Log hands messages to its threaded and main-thread listeners, with one logging thread
 * and with several. Each test registers listeners, logs, removes them by the returned id and looks
 * at what the lambdas captured. Log is static state shared by all tests, so the tests without the
 * fixture reset it before and after.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

class LogThreaded : public testing_support::EngineFixture {};

TEST_F(LogThreaded, ThreadedListenersSeeEveryThreadAndMainThreadListenersOnlyTheMainThread) {
  std::mutex mutex;
  std::multiset<std::string> threaded;
  std::vector<std::string> mainOnly;
  // Callbacks can come from eight workers and the main thread, so the set needs the lock; mainOnly
  // goes without one because its listener must run on the main thread alone.
  const auto a = Log::addThreadedListener([&](const LogMessage& m) {
    std::lock_guard lock(mutex);
    threaded.insert(m.text);
  });
  const auto b = Log::addMainThreadListener([&](const LogMessage& m) { mainOnly.push_back(m.text); });

  constexpr int kThreads = 8;
  constexpr int kEach = 200;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) Log::warning("w" + std::to_string(t) + "-" + std::to_string(i));
    });
  Log::info("from main");
  // Joining before the listeners go means no worker message is still on its way.
  for (auto& w : workers) w.join();

  Log::removeListener(a);
  Log::removeListener(b);
  // 8 * 200 worker messages plus the one from main make 1601.
  EXPECT_EQ(threaded.size(), static_cast<std::size_t>(kThreads * kEach + 1));
  EXPECT_EQ(threaded.count("w3-199"), 1u);
  EXPECT_EQ(mainOnly, std::vector<std::string>{"from main"});
}

TEST_F(LogThreaded, ListenersAddedAndRemovedWhileOthersLogStaySafe) {
  std::atomic<bool> stop{false};
  std::atomic<int> seen{0};
  std::thread logger([&] {
    while (!stop) Log::info("tick");
  });
  for (int i = 0; i < 200; ++i) {
    const auto id = Log::addThreadedListener([&](const LogMessage&) { seen.fetch_add(1); });
    Log::removeListener(id);
  }
  stop = true;
  logger.join();
  // How many ticks land is a matter of timing, so seen is not compared; finishing is the result.
  SUCCEED();
}

TEST(LogTest, MessagesCarryTheirKindAndTheCallersPlace) {
  Log::reset();
  Log::setConsoleEnabled(false);
  std::vector<LogMessage> got;
  const auto id = Log::addThreadedListener([&](const LogMessage& m) { got.push_back(m); });
  Log::info("i");
  Log::warning("w");
  Log::error("e");
  Log::assertion("a");
  Log::exception(std::runtime_error("x"), "ctx");
  Log::removeListener(id);
  ASSERT_EQ(got.size(), 5u);
  const LogType kinds[] = {LogType::Info, LogType::Warning, LogType::Error, LogType::Assert, LogType::Exception};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(got[static_cast<std::size_t>(i)].type, kinds[i]);
    // The stack must name this source file, so renaming the file means changing this string.
    EXPECT_NE(got[static_cast<std::size_t>(i)].stack.find("LogThreadedTest.cpp:"), std::string::npos);
  }
  EXPECT_NE(got[4].stack.find("ctx"), std::string::npos);
  Log::reset();
}

TEST(LogTest, AFailingListenerDoesNotStopTheOthers) {
  Log::reset();
  Log::setConsoleEnabled(false);
  int calls = 0;
  const auto a = Log::addThreadedListener([](const LogMessage&) { throw std::runtime_error("listener broke"); });
  const auto b = Log::addThreadedListener([&](const LogMessage&) { ++calls; });
  Log::info("x");
  Log::removeListener(a);
  Log::removeListener(b);
  EXPECT_EQ(calls, 1);
  Log::reset();
}
