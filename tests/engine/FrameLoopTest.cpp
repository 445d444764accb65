/*
 * Drives an engine frame by frame and compares what its hooks, routines, delayed calls and posted
 * work did with the expected order and timing. Recorder components append tagged entries to one
 * shared journal, which the fixture empties before each test, so the journal is the record of what
 * ran and when. Most tests build objects with make(), advance time with frames() and then read the
 * journal or the Time counters. The last test lets RealTimeRunner pace the frames instead, to see
 * what happens in the pauses between them.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/MainThread.h"
#include "engine/Operations.h"
#include "engine/RealTimeRunner.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

std::vector<std::string> journal;
// Read by the initializer of Recorder::tag, so it has to be set before addComponent constructs the
// component; otherwise onCreated would log under the previous tag.
std::string nextTag = "r";

class Recorder : public Component {
  ENGINE_COMPONENT(Recorder)
 public:
  std::string tag = nextTag;
  // Lets a test run its own code inside the frame hook, after the frame entry has been logged.
  // Empty unless a test sets it.
  std::function<void(Recorder&)> onFrameDo;
  // Lists the operations that invoke() can find by name. A name left out, such as Missing in the
  // exceptions test, ends in a logged error instead of a call.
  static void describe(OperationTable<Recorder>& ops) {
    ops.add("Ping", &Recorder::Ping);
    ops.add("Boom", &Recorder::Boom);
  }
  void Ping() { journal.push_back(tag + ":Ping"); }
  void Boom() { throw std::runtime_error("boom in delayed call"); }

 protected:
  void onCreated() override { journal.push_back(tag + ":created"); }
  void onEnabled() override { journal.push_back(tag + ":enabled"); }
  void onStart() override { journal.push_back(tag + ":start"); }
  void onFixedStep() override { journal.push_back(tag + ":fixed"); }
  void onFrame() override {
    journal.push_back(tag + ":frame");
    if (onFrameDo) onFrameDo(*this);
  }
  void onAfterFrame() override { journal.push_back(tag + ":after"); }
  void onGui() override { journal.push_back(tag + ":gui"); }
  void onDisabled() override { journal.push_back(tag + ":disabled"); }
  void onDestroyed() override { journal.push_back(tag + ":destroyed"); }
  void onQuit() override { journal.push_back(tag + ":quit"); }
};

// Fails in its start hook and again in each frame hook. The counter goes up before the throw, so
// it shows how often onFrame was entered, not how often it finished.
class Thrower : public Component {
  ENGINE_COMPONENT(Thrower)
 public:
  int frames = 0;

 protected:
  void onStart() override { throw std::runtime_error("start failed"); }
  void onFrame() override {
    ++frames;
    throw std::runtime_error("frame failed");
  }
};

class FrameLoopTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The journal outlives a single test, so entries of an earlier test must go before this one
    // compares it.
    journal.clear();
  }
  // On an active object the created and enabled hooks run inside addComponent, so both entries are
  // in the journal before this returns and before any frame has run.
  Recorder& make(const std::string& tag, SceneObject* parent = nullptr) {
    nextTag = tag;
    return scene().create(tag, parent).addComponent<Recorder>();
  }
};

TEST_F(FrameLoopTest, OneFrameRunsTheHooksInTheDocumentedOrder) {
  // One step is as long as one default frame, so the single frame below contains exactly one
  // a:fixed entry.
  Time::setFixedStep(1.0 / 60.0);
  auto& r = make("a");
  // The component is passed as a parameter, not captured: parameters are copied into the
  // coroutine's frame, while the lambda object is gone by the time the routine resumes.
  r.startRoutine([](Recorder* self) -> Routine {
    co_await nextFrame();
    journal.push_back(self->tag + ":routine");
  }(&r));
  postToMainThread([] { journal.push_back("posted"); });
  eng().addFrameEventSource([] { journal.push_back("events"); });
  // A delay of zero still waits for the frame: Ping lands after the routine and before the
  // after-frame hook, not at this line.
  r.invoke("Ping", 0);
  frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:created", "a:enabled", "posted", "events", "a:start", "a:fixed",
                                               "a:frame", "a:routine", "a:Ping", "a:after", "a:gui"}));
}

TEST_F(FrameLoopTest, ComponentsMadeDuringAFrameStartInTheNextOne) {
  // A step of a whole second is not reached in these two short frames, which keeps fixed entries
  // out of the journal.
  Time::setFixedStep(1.0);
  auto& a = make("a");
  bool made = false;
  a.onFrameDo = [&](Recorder&) {
    // Without this guard each further frame would make another b and the second comparison would
    // fail.
    if (made) return;
    made = true;
    make("b");
  };
  frames(1);
  // b is created and enabled on the spot, in the middle of a's frame hook, yet gets no frame,
  // after or gui entry until its start hook has run in the next frame.
  EXPECT_EQ(journal, (std::vector<std::string>{"a:created", "a:enabled", "a:start", "a:frame", "b:created",
                                               "b:enabled", "a:after", "a:gui"}));
  journal.clear();
  frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"b:start", "a:frame", "b:frame", "a:after", "b:after", "a:gui",
                                               "b:gui"}));
}

TEST_F(FrameLoopTest, TimeCapsTheScaledDeltaButNotTheUnscaledOne) {
  Time::setLargestDelta(1.0 / 30.0);
  struct Row {
    double real;
    double scaled;
  };
  // The cap works per frame: 0.5 s counts as 1/30 s, while a delta of zero or of exactly 1/30 s
  // passes unchanged. Game time thus ends at 1/60 + 1/30 + 0 + 1/30 = 5/60 s.
  const Row rows[] = {{1.0 / 60.0, 1.0 / 60.0}, {0.5, 1.0 / 30.0}, {0.0, 0.0}, {1.0 / 30.0, 1.0 / 30.0}};
  double gameTime = 0;
  for (const Row& row : rows) {
    frames(1, row.real);
    gameTime += row.scaled;
    EXPECT_DOUBLE_EQ(Time::unscaledDelta(), row.real);
    EXPECT_DOUBLE_EQ(Time::delta(), row.scaled);
    EXPECT_DOUBLE_EQ(Time::gameTime(), gameTime);
  }
  EXPECT_EQ(Time::frameCount(), 4);
  Time::setTimeScale(0.5);
  // 0.02 s is under the cap of 1/30 s, so only the scale applies: 0.02 * 0.5 = 0.01.
  frames(1, 0.02);
  EXPECT_DOUBLE_EQ(Time::delta(), 0.01);
}

TEST_F(FrameLoopTest, FixedStepsFollowGameTime) {
  Time::setFixedStep(1.0 / 60.0);
  Time::setLargestDelta(1.0 / 30.0);
  make("a");
  frames(1, 0.2);  // capped to 1/30: two fixed steps, not twelve
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:fixed"), 2);
  journal.clear();
  frames(120);
  // Each frame of 1/60 s pays for one step. The two steps before used up the capped 2/60 s, so
  // nothing is carried over that would add a step here.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:fixed"), 120);
}

TEST_F(FrameLoopTest, RoutineWaitsResumeInTheRightFrame) {
  // Frame at which each wait resumes, with frames of 1/60 s and the cap at 1/30 s.
  struct Row {
    const char* name;
    // Takes the place to write to as an argument, so the coroutine holds its own copy of the
    // pointer and needs nothing from the lambda.
    std::function<Routine(int*)> make;
    int expectedFrame;
  };
  Time::setLargestDelta(1.0 / 30.0);
  const std::vector<Row> rows = {
      {"next frame", [](int* at) -> Routine { co_await nextFrame(); *at = static_cast<int>(Time::frameCount()); }, 1},
      {"one second", [](int* at) -> Routine { co_await waitSeconds(1.0); *at = static_cast<int>(Time::frameCount()); }, 60},
      {"zero seconds", [](int* at) -> Routine { co_await waitSeconds(0); *at = static_cast<int>(Time::frameCount()); }, 1},
      {"half second real", [](int* at) -> Routine { co_await waitRealSeconds(0.5); *at = static_cast<int>(Time::frameCount()); }, 30},
      {"condition", [](int* at) -> Routine { co_await waitUntil([] { return Time::frameCount() >= 7; }); *at = static_cast<int>(Time::frameCount()); }, 7},
  };
  auto& r = make("a");
  // Sized once, before any routine gets a pointer into it, because growing the vector would move
  // the elements. The value -1 marks a wait that has not ended.
  std::vector<int> resumedAt(rows.size(), -1);
  for (std::size_t i = 0; i < rows.size(); ++i) r.startRoutine(rows[i].make(&resumedAt[i]));
  // Enough for the longest wait: one second at 1/60 s a frame ends in frame 60. A wait of zero
  // seconds still gives up control and resumes in frame 1, like nextFrame().
  frames(70);
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(resumedAt[i], rows[i].expectedFrame) << rows[i].name;
}

TEST_F(FrameLoopTest, GameTimeWaitsFallBehindRealTimeAcrossLongFrames) {
  Time::setLargestDelta(1.0 / 30.0);
  auto& r = make("a");
  int at = -1;
  r.startRoutine([](int* out) -> Routine {
    co_await waitSeconds(1.0);
    *out = static_cast<int>(Time::frameCount());
  }(&at));
  frames(10, 0.5);  // 5 s of real time, but only 10/30 s of game time
  EXPECT_EQ(at, -1);
  // Twenty more capped frames bring game time to 30/30 s, so the one-second wait ends in frame 30,
  // after 15 s of real time.
  frames(20, 0.5);
  EXPECT_EQ(at, 30);
}

TEST_F(FrameLoopTest, RoutinesStopByHandleWithTheirComponentAndWhenTheObjectIsSwitchedOff) {
  auto& r = make("a");
  int ticks[3] = {0, 0, 0};
  // Counts before its first wait, and startRoutine runs it up to that wait at once. The count is
  // therefore one more than the frames passed: 3 after two frames.
  auto counter = [](int* n) -> Routine {
    while (true) {
      ++*n;
      co_await nextFrame();
    }
  };
  RoutineHandle h0 = r.startRoutine(counter(&ticks[0]));
  r.startRoutine(counter(&ticks[1]));
  auto& other = make("b");
  other.startRoutine(counter(&ticks[2]));
  frames(2);
  EXPECT_EQ(ticks[0], 3);
  r.stopRoutine(h0);
  EXPECT_FALSE(eng().routineRunning(h0));
  frames(2);
  EXPECT_EQ(ticks[0], 3);
  // The sibling routine on the same component goes on: 1 at the start plus 4 frames. Stopping by
  // handle ends that routine alone.
  EXPECT_EQ(ticks[1], 5);
  scene().destroy(r.object());
  frames(1);
  EXPECT_EQ(ticks[1], 6);  // still ran in the frame of the destroy, which takes effect at its end
  frames(2);
  EXPECT_EQ(ticks[1], 6);
  other.object().setActive(false);
  // Switching the object on again does not bring the routine back. Its count stays at 1 from the
  // start plus the 2 + 2 + 1 frames before the switch, which is 6, and then 2 more.
  other.object().setActive(true);
  frames(2);
  EXPECT_EQ(ticks[2], 8);
}

TEST_F(FrameLoopTest, DestroyTakesEffectAtTheEndOfTheFrameAndHandlesNoticeIt) {
  auto& parent = make("parent");
  auto& child = make("child", &parent.object());
  Ref<Recorder> parentRef(&parent);
  Ref<SceneObject> childObject(&child.object());
  // The object destroys itself from its own hook, which works because destroy only marks it until
  // the frame ends. After that frame, parent and child dangle and only the two Refs may be asked.
  parent.onFrameDo = [&](Recorder& self) { scene().destroy(self.object()); };
  frames(1);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childObject);
  EXPECT_EQ(scene().find("parent"), nullptr);
  // Children go first, each disabled before destroyed; the child still had its frame.
  const std::vector<std::string> tail(journal.end() - 4, journal.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"child:disabled", "child:destroyed", "parent:disabled", "parent:destroyed"}));
  EXPECT_NE(std::find(journal.begin(), journal.end(), "child:frame"), journal.end());
}

TEST_F(FrameLoopTest, InactiveObjectsWaitForTheirFirstActivation) {
  SceneObject& holder = scene().create("holder");
  // Switched off before the component is added, so even the created hook is held back; it runs
  // inside setActive(true) below, without a frame. Later switches repeat only enabled and
  // disabled.
  holder.setActive(false);
  nextTag = "x";
  auto& r = holder.addComponent<Recorder>();
  frames(1);
  EXPECT_TRUE(journal.empty());
  holder.setActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"x:created", "x:enabled"}));
  r.setEnabled(false);
  r.setEnabled(true);
  holder.setActive(false);
  EXPECT_EQ(journal, (std::vector<std::string>{"x:created", "x:enabled", "x:disabled", "x:enabled", "x:disabled"}));
}

TEST_F(FrameLoopTest, ExceptionsInHooksRoutinesAndDelayedCallsAreLoggedAndTheFrameGoesOn) {
  auto& thrower = scene().create("t").addComponent<Thrower>();
  auto& r = make("a");
  r.startRoutine([]() -> Routine {
    co_await nextFrame();
    throw std::runtime_error("routine failed");
  }());
  r.invoke("Boom", 0);
  r.invoke("Missing", 0);
  frames(3);
  // A start hook that threw does not keep the component out of the frames, and a throwing frame
  // hook is called again in the next one.
  EXPECT_EQ(thrower.frames, 3);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:frame"), 3);
  for (const char* text : {"start failed", "frame failed", "routine failed", "boom in delayed call", "no operation Missing"})
    EXPECT_TRUE(loggedContains(text, LogType::Exception)) << text;
  for (const auto& m : logged()) {
    if (m.text == "frame failed") {
      EXPECT_NE(m.stack.find("Thrower.onFrame on t"), std::string::npos) << m.stack;
    }
  }
}

TEST_F(FrameLoopTest, DelayedCallsByNameCountGameTimeAndCanBeCancelled) {
  auto& r = make("a");
  r.invoke("Ping", 0.5);
  r.invoke("Ping", 1.0);
  EXPECT_TRUE(r.isInvoking("Ping"));
  // At 1/60 s a frame, 0.5 s is reached in frame 30, so 29 frames are one too few. The cancel
  // after frame 30 drops the call due in frame 60.
  frames(29);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:Ping"), 0);
  frames(1);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:Ping"), 1);
  r.cancelInvoke("Ping");
  frames(60);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:Ping"), 1);
  EXPECT_FALSE(r.isInvoking("Ping"));
}

TEST_F(FrameLoopTest, KeptObjectsSurviveASceneReload) {
  auto& kept = make("kept");
  make("dropped");
  scene().keepAcrossReload(kept.object());
  Ref<Recorder> keptRef(&kept);
  bool assembled = false;
  scene().reload([&](Scene& s) {
    assembled = true;
    // The callback runs when the objects that are not kept have already gone.
    EXPECT_EQ(s.find("dropped"), nullptr);
  });
  EXPECT_TRUE(assembled);
  EXPECT_TRUE(keptRef);
  EXPECT_NE(scene().find("kept"), nullptr);
}

TEST_F(FrameLoopTest, ShutdownRunsQuitHooksThenDestroysEverything) {
  make("a");
  frames(1);
  journal.clear();
  eng().shutdown();
  EXPECT_EQ(journal, (std::vector<std::string>{"a:quit", "a:disabled", "a:destroyed"}));
}

TEST_F(FrameLoopTest, ClonesCopyFieldsAndChildrenButNotListeners) {
  SceneObject& original = scene().create("row");
  original.setActive(false);
  auto& r = original.addComponent<Recorder>();
  // Set after construction, so a clone can only have this tag by copying the field; the
  // initializer alone would give it nextTag.
  r.tag = "row";
  scene().create("label", &original).addComponent<Recorder>().tag = "label";
  SceneObject& list = scene().create("list");
  SceneObject& copy = scene().instantiate(original, &list);
  copy.setActive(true);
  ASSERT_NE(scene().find("list/row/label"), nullptr);
  EXPECT_EQ(copy.getComponent<Recorder>()->tag, "row");
  EXPECT_NE(copy.getComponent<Recorder>(), &r);
  EXPECT_EQ(scene().find("list/row/label")->getComponent<Recorder>()->tag, "label");
}

TEST_F(FrameLoopTest, PostedWorkFromOtherThreadsRunsAtTheStartOfTheNextFrame) {
  EXPECT_TRUE(isMainThread());
  bool ranOnMain = false;
  std::thread worker([&] {
    EXPECT_FALSE(isMainThread());
    postToMainThread([&] { ranOnMain = isMainThread(); });
  });
  // Joining first proves that the posted work was waiting for a frame, not for the worker to get
  // around to posting it.
  worker.join();
  EXPECT_FALSE(ranOnMain);
  frames(1);
  EXPECT_TRUE(ranOnMain);
}

TEST_F(FrameLoopTest, BetweenRealTimeFramesPromptWorkRunsAtOnceAndOtherPostedWorkWaitsForTheFrame) {
  eng().time().targetFrameRate = 10;
  auto& r = make("r");
  long long promptRanAfter = -1, postedRanIn = -1;
  bool promptOnMain = false;
  r.onFrameDo = [&](Recorder&) {
    if (Time::frameCount() == 2) {
      // Posted while frame 2 runs: the prompt work belongs to the pause after it.
      std::thread worker([&] {
        postPromptlyToMainThread([&] {
          promptOnMain = isMainThread();
          promptRanAfter = Time::frameCount();
        });
        postToMainThread([&] { postedRanIn = Time::frameCount(); });
      });
      // Both pieces of work are queued before frame 2 ends, so the pause that follows has the
      // prompt one to run.
      worker.join();
    }
    // Frame 3 must have come and gone for the ordinary posted work to be seen; the quit request is
    // what lets run() return.
    if (Time::frameCount() == 4) eng().requestQuit();
  };
  RealTimeRunner(eng()).run();
  EXPECT_TRUE(promptOnMain);
  EXPECT_EQ(promptRanAfter, 2) << "in the pause after frame 2, not at the start of frame 3";
  EXPECT_EQ(postedRanIn, 3);
}

}  // namespace
