// The simulated headset's tracker events: queued by a script or by a request for trackers, raised
// through the vendor's events on the main thread at the start of the next frame, before any
// component's frame work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/MainThread.h"
#include "platform/HXR_EnterpriseTracking.h"
#include "platform/HXR_MotionTracking.h"
#include "platform/HeadsetBackend.h"
#include "platform/SimulatedHeadset.h"
#include "tests/support/EngineFixture.h"

namespace {

// The event listeners and the probe all write to this one list, so it shows their order relative
// to each other. It outlives the tests and is cleared in SetUp.
std::vector<std::string> journal;

class Probe : public engine::Component {
  ENGINE_COMPONENT(Probe)
 protected:
  void onStart() override { journal.push_back("start"); }
  void onFrame() override { journal.push_back("frame"); }
};

// Installs its own headset as the backend and records the three tracker events as text. The frame
// loop hook is left to each test, because one of them checks what happens without it.
class SimulatedHeadsetEventsTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    journal.clear();
    previous_ = HeadsetBackend::install(&sim);
    ids_.push_back(HXR_MotionTracking::RequestMotionTrackerCompleteAction.addListener(
        [](const hxr::RequestMotionTrackerCompleteEventData& e) {
          std::string text = "complete " + std::to_string(e.trackerCount) + ":";
          for (std::int64_t id : e.trackerIds) text += " " + std::to_string(id);
          // The text gets a suffix when the event comes on another thread, so each comparison of
          // the journal also checks the thread.
          journal.push_back(text + (engine::isMainThread() ? "" : " (other thread)"));
        }));
    ids_.push_back(HXR_MotionTracking::MotionTrackerConnectionAction.addListener([](std::int64_t id, std::int32_t state) {
      journal.push_back("connection " + std::to_string(id) + " " + std::to_string(state));
    }));
    ids_.push_back(HXR_MotionTracking::MotionTrackerPowerKeyAction.addListener([](std::int64_t id, bool pressed) {
      journal.push_back("power " + std::to_string(id) + (pressed ? " down" : " up"));
    }));
  }
  void TearDown() override {
    // The vendor's events are static and outlive the fixture, so its listeners must be removed.
    // The indices follow the order in which SetUp added them.
    HXR_MotionTracking::RequestMotionTrackerCompleteAction.removeListener(ids_[0]);
    HXR_MotionTracking::MotionTrackerConnectionAction.removeListener(ids_[1]);
    HXR_MotionTracking::MotionTrackerPowerKeyAction.removeListener(ids_[2]);
    EngineFixture::TearDown();
    // The headset is a member of this fixture, so the former backend has to be back in place
    // before it is destroyed.
    HeadsetBackend::install(previous_);
  }

  SimulatedHeadset sim;

 private:
  HeadsetBackend* previous_ = nullptr;
  std::vector<int> ids_;
};

TEST_F(SimulatedHeadsetEventsTest, QueuedEventsAreRaisedInOrderAtTheStartOfTheNextFrame) {
  HeadsetBackend::attachToFrameLoop(eng());
  scene().create("Probe").addComponent<Probe>();
  sim.raiseTrackerConnection(1002, 0);
  sim.raiseTrackerPowerKey(1001, true);
  sim.raiseRequestComplete(2, {1001, 1002});
  EXPECT_EQ(sim.pendingTrackerEvents(), 3u);
  // Raising an event only queues it; no listener runs until the next frame.
  EXPECT_TRUE(journal.empty());
  frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"connection 1002 0", "power 1001 down", "complete 2: 1001 1002", "start",
                                               "frame"}));
  EXPECT_EQ(sim.pendingTrackerEvents(), 0u);
  journal.clear();
  frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"frame"}));
}

TEST_F(SimulatedHeadsetEventsTest, ARequestForTrackersIsAnsweredWithTheListedIds) {
  HeadsetBackend::attachToFrameLoop(eng());
  sim.setTrackerCount(2);
  // Three trackers are asked for but two are present, and the answer names just those two.
  HXR_MotionTracking::CheckMotionTrackerNumber(hxr::MotionTrackerNum::THREE);
  sim.setTrackerCount(4);  // the answer lists the trackers as they were at the request
  frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"complete 2: 1001 1002"}));

  journal.clear();
  // With this off, a request is accepted but queues no event.
  sim.completeTrackerRequests = false;
  HXR_MotionTracking::CheckMotionTrackerNumber(hxr::MotionTrackerNum::THREE);
  frames(1);
  EXPECT_TRUE(journal.empty());
}

TEST_F(SimulatedHeadsetEventsTest, AConnectStateChangeUpdatesTheListBeforeItsEvent) {
  HeadsetBackend::attachToFrameLoop(eng());
  int seenState = -1;
  const int id = HXR_MotionTracking::MotionTrackerConnectionAction.addListener([&](std::int64_t, std::int32_t) {
    // Index 1 is tracker 1002. The handler asks for the list through the vendor's call, so it sees
    // what an application would see during the event.
    seenState = HXR_Enterprise::GetTrackerDevices()[1].connectState;
  });
  sim.setTrackerConnectState(1002, 0);
  // The list changes at once, while the event still waits for the frame.
  EXPECT_EQ(sim.trackers[1].connectState, 0);
  EXPECT_EQ(sim.trackers[0].connectState, 1);
  frames(1);
  HXR_MotionTracking::MotionTrackerConnectionAction.removeListener(id);
  EXPECT_EQ(seenState, 0);
  EXPECT_EQ(journal, (std::vector<std::string>{"connection 1002 0"}));
}

TEST_F(SimulatedHeadsetEventsTest, AChangedTrackerCountRaisesAnEventForEachTrackerThatCameOrWent) {
  HeadsetBackend::attachToFrameLoop(eng());
  // The headset starts with three trackers. Going to 5 connects 1004 and 1005, going back to 4
  // disconnects 1005, and setting 4 again changes nothing and queues nothing.
  sim.changeTrackerCount(5);
  sim.changeTrackerCount(4);
  sim.changeTrackerCount(4);
  frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"connection 1004 1", "connection 1005 1", "connection 1005 0"}));
  EXPECT_EQ(HXR_Enterprise::GetTrackerDevices().size(), 4u);
}

TEST_F(SimulatedHeadsetEventsTest, EventsQueuedByAHandlerWaitForTheNextFrame) {
  HeadsetBackend::attachToFrameLoop(eng());
  // The fixture's own listener writes the journal, while this one queues another event in the
  // middle of raising. If that event were raised in the same frame, a handler that always queues
  // one would keep the frame from ending.
  const int id = HXR_MotionTracking::MotionTrackerPowerKeyAction.addListener([this](std::int64_t tracker, bool) {
    sim.raiseTrackerConnection(tracker, 1);
  });
  sim.raiseTrackerPowerKey(7, true);
  frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"power 7 down"}));
  frames(1);
  HXR_MotionTracking::MotionTrackerPowerKeyAction.removeListener(id);
  EXPECT_EQ(journal, (std::vector<std::string>{"power 7 down", "connection 7 1"}));
}

TEST_F(SimulatedHeadsetEventsTest, WithoutTheFrameLoopHookEventsStayQueued) {
  sim.raiseTrackerConnection(1001, 1);
  frames(2);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(sim.pendingTrackerEvents(), 1u);
  // Raises the queue by hand, which shows that the event was kept through both frames and not
  // lost.
  HXR_MotionTracking::RaisePendingEvents();
  EXPECT_EQ(journal, (std::vector<std::string>{"connection 1001 1"}));
}

}  // namespace
