// Delayed callbacks: the runner object, exact game-time waits, cancelling, failures, and requests
// from a worker thread.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Time.h"
#include "tests/support/EngineFixture.h"
#include "tracking/CoroutineUtils.h"

using namespace testing_support;

namespace {

class CoroutineUtilsTest : public EngineFixture {
 protected:
  std::vector<engine::SceneObject*> runners() {
    std::vector<engine::SceneObject*> found;
    for (engine::SceneObject* root : scene().roots())
      if (root->name() == "CoroutineUtils_Runner" && !root->destroyRequested()) found.push_back(root);
    return found;
  }
  CoroutineUtils::CoroutineRunner* runner() {
    auto found = runners();
    return found.empty() ? nullptr : found.front()->getComponent<CoroutineUtils::CoroutineRunner>();
  }
};

TEST_F(CoroutineUtilsTest, FirstUseMakesOneRunnerThatLaterCallsAndReloadsReuse) {
  EXPECT_TRUE(runners().empty());
  int runs = 0;
  CoroutineUtils::WaitTimeTodo([&] { ++runs; }, 0.5f);
  ASSERT_EQ(runners().size(), 1u);
  engine::SceneObject* first = runners().front();
  EXPECT_TRUE(first->keptAcrossReload());

  CoroutineUtils::WaitTimeTodo([&] { ++runs; }, 0.5f);
  EXPECT_EQ(runners().size(), 1u);

  scene().reload([](engine::Scene& s) { s.create("Other"); });
  ASSERT_EQ(runners().size(), 1u);
  EXPECT_EQ(runners().front(), first);
  CoroutineUtils::WaitTimeTodo([&] { ++runs; }, 0.25f);
  EXPECT_EQ(runners().size(), 1u);
  // The waits started before the reload survive it.
  frames(30);
  EXPECT_EQ(runs, 3);
}

TEST_F(CoroutineUtilsTest, RunsInTheFirstFrameWhoseGameTimeReachesTheDelay) {
  engine::Time::setLargestDelta(1.0 / 30.0);
  struct Case {
    float delay;
    double frameDelta;
    int framesBefore;  // frames that pass without the callback
  };
  // Frames longer than 1/30 s count 1/30 s of game time each.
  const Case cases[] = {{0.5f, 1.0 / 60.0, 29}, {0.5f, 0.1, 14}, {0.25f, 1.0 / 60.0, 14}, {0.0f, 1.0 / 60.0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay << " frame " << c.frameDelta);
    int runs = 0;
    std::int64_t ranInFrame = -1;
    CoroutineUtils::WaitTimeTodo(
        [&] {
          ++runs;
          ranInFrame = engine::Time::frameCount();
        },
        c.delay);
    EXPECT_EQ(runs, 0) << "never within the call that starts it";
    const std::int64_t start = engine::Time::frameCount();
    frames(c.framesBefore, c.frameDelta);
    EXPECT_EQ(runs, 0);
    frames(1, c.frameDelta);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranInFrame, start + c.framesBefore + 1);
    frames(40, c.frameDelta);
    EXPECT_EQ(runs, 1) << "a callback runs once";
    EXPECT_EQ(runner()->PendingCount(), 0u);
  }
}

TEST_F(CoroutineUtilsTest, StopCoroutineCancelsOnlyAPendingWait) {
  int stopped = 0, kept = 0, finished = 0;
  const auto finishedHandle = CoroutineUtils::WaitTimeTodo([&] { ++finished; }, 0.1f);
  frames(10);
  ASSERT_EQ(finished, 1);

  const auto stoppedHandle = CoroutineUtils::WaitTimeTodo([&] { ++stopped; }, 0.5f);
  const auto keptHandle = CoroutineUtils::WaitTimeTodo([&] { ++kept; }, 0.5f);
  EXPECT_FALSE(stoppedHandle == keptHandle);
  EXPECT_TRUE(runner()->HasCallback(stoppedHandle));

  CoroutineUtils::StopCoroutine({});  // the empty handle: nothing
  CoroutineUtils::StopCoroutine(stoppedHandle);
  EXPECT_FALSE(runner()->HasCallback(stoppedHandle));
  EXPECT_TRUE(runner()->HasCallback(keptHandle));
  CoroutineUtils::StopCoroutine(finishedHandle);  // already over: nothing changes
  EXPECT_TRUE(runner()->HasCallback(keptHandle));

  frames(40);
  EXPECT_EQ(stopped, 0);
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(runner()->PendingCount(), 0u);
}

TEST_F(CoroutineUtilsTest, AWaitWithoutCallbackEndsAndAThrowingOneKeepsItsEntryAlone) {
  const auto empty = CoroutineUtils::WaitTimeTodo({}, 0.1f);
  const auto throwing = CoroutineUtils::WaitTimeTodo([] { throw std::runtime_error("callback broke"); }, 0.1f);
  int other = 0;
  CoroutineUtils::WaitTimeTodo([&] { ++other; }, 0.1f);
  frames(10);
  EXPECT_FALSE(runner()->HasCallback(empty));
  EXPECT_TRUE(runner()->HasCallback(throwing)) << "the completion step does not run after a throw";
  EXPECT_EQ(other, 1);
  EXPECT_TRUE(loggedContains("callback broke", engine::LogType::Exception));
}

TEST_F(CoroutineUtilsTest, ADestroyedRunnerIsReplacedAndItsWaitsNeverRun) {
  int old = 0, fresh = 0;
  CoroutineUtils::WaitTimeTodo([&] { ++old; }, 0.5f);
  engine::SceneObject* first = runners().front();
  scene().destroy(*first);
  frames(1);
  EXPECT_TRUE(runners().empty());

  CoroutineUtils::WaitTimeTodo([&] { ++fresh; }, 0.1f);
  ASSERT_EQ(runners().size(), 1u);
  frames(40);
  EXPECT_EQ(old, 0);
  EXPECT_EQ(fresh, 1);
}

class CoroutineUtilsThreaded : public CoroutineUtilsTest {};

TEST_F(CoroutineUtilsThreaded, AWorkerRequestStartsOnTheMainThreadAtTheNextFrame) {
  const std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<int> runs{0};
  std::atomic<bool> onMain{false};
  CoroutineUtils::WaitHandle workerHandle{12345};
  std::thread worker([&] {
    workerHandle = CoroutineUtils::WaitTimeTodo(
        [&] {
          onMain = std::this_thread::get_id() == mainThread;
          ++runs;
        },
        0.5f);
  });
  worker.join();
  EXPECT_FALSE(workerHandle) << "the worker gets an empty handle";
  EXPECT_TRUE(runners().empty()) << "the worker touches no scene object";

  // The frame that takes the request starts the wait; 0.5 s of game time is 30 frames from there.
  frames(1);
  ASSERT_EQ(runners().size(), 1u);
  EXPECT_EQ(runner()->PendingCount(), 1u);
  frames(29);
  EXPECT_EQ(runs, 0);
  frames(1);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(onMain);
}

TEST_F(CoroutineUtilsThreaded, RequestsFromSeveralWorkersAllRunOnceEach) {
  constexpr int kWorkers = 4, kEach = 25;
  std::vector<int> order;
  std::atomic<int> runs{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      for (int i = 0; i < kEach; ++i)
        CoroutineUtils::WaitTimeTodo(
            [&, w, i] {
              order.push_back(w * kEach + i);  // the main thread alone writes it
              ++runs;
            },
            0.0f);
    });
  // The main thread keeps running frames while the workers ask.
  while (runs < kWorkers * kEach) {
    frames(1);
    if (engine::Time::frameCount() > 10000) break;
  }
  for (auto& t : workers) t.join();
  frames(2);
  EXPECT_EQ(runs, kWorkers * kEach);
  // Each worker's requests keep their order.
  for (int w = 0; w < kWorkers; ++w) {
    int last = -1;
    for (int v : order)
      if (v / kEach == w) {
        EXPECT_GT(v, last);
        last = v;
      }
  }
  EXPECT_EQ(runners().size(), 1u);
}

}  // namespace
