// Body-tracking loss and recovery on the test driver's clock: the loss step tick by tick, the
// restart and the outcomes of its second half, and the health check of the tick component.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tracking/SessionFixture.h"
#include "tracking/RecordRGBMP4.h"

using namespace testing_support;
using Robot::TrackingData;

namespace {

class BodyTrackingRecoveryTest : public TrackingSceneFixture {
 protected:
  void SetUp() override {
    TrackingSceneFixture::SetUp();
    TrackingData::SetTrackingType(TrackingData::TrackingType::Body);
    sampler = std::make_unique<TrackingData>();
    sim.clearCalls();
  }

  // Game time moves on by `seconds` without ticks (frames of 0.25 s).
  void idle(double seconds) {
    for (double t = 0; t < seconds; t += 0.25) frames(1, 0.25);
  }
  // One frame of 1/60 s with one tick.
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      frames(1);
      sampler->CollectData();
    }
  }
  TrackerState state() const { return trackerSetting->TrackerState; }
  std::int64_t calls(const char* name) const { return sim.callTotal(name); }

  std::unique_ptr<TrackingData> sampler;
};

TEST_F(BodyTrackingRecoveryTest, TheLossStepMarksTheStateAfterSixtyTicksAndRestartsAtOneEightyAtMostEveryTenSeconds) {
  idle(11);
  sim.loseBodyData();
  tick(59);
  EXPECT_EQ(state(), TrackerState::accurate);
  EXPECT_EQ(countLogged("[TrackingData] Body tracking lost detected", engine::LogType::Warning), 1);
  tick(1);
  EXPECT_EQ(state(), TrackerState::trackingLost);
  tick(119);
  EXPECT_EQ(calls("StopBodyTracking"), 0);
  tick(1);  // the 180th
  EXPECT_EQ(calls("StopBodyTracking"), 1);
  EXPECT_TRUE(loggedContains("[TrackingData] Body tracking lost for 180 frames, attempting auto-recovery...", engine::LogType::Error));
  EXPECT_TRUE(TrackingData::_isBodyTrackingRecovering);
  const float restartedAt = TrackingData::_lastBodyTrackingCheckTime;

  // The start fails at the second half: lost, calibration opened, the lost counter kept. The next
  // restart by the lost counter comes ten seconds after that second half.
  sim.startBodyTrackingResult = 1;
  tick(30);
  EXPECT_EQ(calls("StartBodyTracking"), 1);
  EXPECT_EQ(calls("StartMotionTrackerCalibApp"), 1);
  EXPECT_FALSE(TrackingData::_isBodyTrackingRecovering);
  EXPECT_GE(TrackingData::_bodyTrackingLostFrameCount, 180);
  const float secondHalfAt = TrackingData::_lastBodyTrackingCheckTime;
  EXPECT_NEAR(secondHalfAt - restartedAt, 0.5f, 0.02f);
  int n = 0;
  while (calls("StopBodyTracking") == 1 && n < 5000) {
    tick();
    ++n;
  }
  EXPECT_EQ(calls("StopBodyTracking"), 2);
  EXPECT_NEAR(TrackingData::_lastBodyTrackingCheckTime - secondHalfAt, 10.0f, 0.02f);
  EXPECT_EQ(calls("StartMotionTrackerCalibApp"), 1) << "the empty counter waits twenty seconds after an opening";
}

TEST_F(BodyTrackingRecoveryTest, FiveSecondsWithoutDataAndNoConnectedTrackerOpenTheCalibrationOncePerTwentySeconds) {
  for (hxr::TrackerDevice& d : sim.trackers) d.connectState = 0;
  sim.bodyDataResult = 1;  // the data fail while body tracking runs: restarts bring nothing
  TrackingData::_lastBodyTrackingCheckTime = 1e6f;  // no lost-counter restarts in this test
  tick(299);
  EXPECT_EQ(calls("StartMotionTrackerCalibApp"), 0);
  tick(1);
  EXPECT_EQ(calls("StartMotionTrackerCalibApp"), 1);
  EXPECT_EQ(state(), TrackerState::trackingLost);
  tick(60 * 19);
  EXPECT_EQ(calls("StartMotionTrackerCalibApp"), 1);
  tick(61);
  EXPECT_EQ(calls("StartMotionTrackerCalibApp"), 2);

  // With a tracker connected the same count restarts instead.
  sim.trackers[0].connectState = 1;
  sim.clearCalls();
  TrackingData::_lastCalibAppLaunchTime = -999.0f;
  tick(1);
  EXPECT_EQ(calls("StopBodyTracking"), 1);
  EXPECT_EQ(calls("StartMotionTrackerCalibApp"), 0);
}

// Only a device that reports state 1 counts as connected; any other state is no tracker to
// restart with.
TEST_F(BodyTrackingRecoveryTest, OnlyATrackerReportingStateOneCountsAsConnected) {
  struct Case {
    std::int32_t state;
    bool restarts;
  };
  const Case cases[] = {{1, true}, {0, false}, {2, false}, {3, false}, {-1, false}};
  sim.bodyDataResult = 1;
  TrackingData::_lastBodyTrackingCheckTime = 1e6f;  // no lost-counter restarts in this test
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    for (hxr::TrackerDevice& d : sim.trackers) d.connectState = c.state;
    TrackingData::_bodyDataEmptyFrameCount = 299;
    TrackingData::_lastCalibAppLaunchTime = -999.0f;
    TrackingData::_isBodyTrackingRecovering = false;
    sim.clearCalls();
    tick(1);
    EXPECT_EQ(calls("StopBodyTracking"), c.restarts ? 1 : 0);
    EXPECT_EQ(calls("StartMotionTrackerCalibApp"), c.restarts ? 0 : 1);
    idle(1);  // a pending second half of a restart runs out
  }
}

TEST_F(BodyTrackingRecoveryTest, DataThatReturnEndTheLossWithOneMessage) {
  sim.bodyDataResult = 1;
  tick(100);
  EXPECT_EQ(state(), TrackerState::trackingLost);
  sim.bodyDataResult = 0;
  tick(3);
  EXPECT_EQ(state(), TrackerState::accurate);
  EXPECT_EQ(TrackingData::_bodyTrackingLostFrameCount, 0);
  EXPECT_EQ(TrackingData::_bodyDataEmptyFrameCount, 0);
  EXPECT_EQ(countLogged("[TrackingData] Body tracking recovered successfully", engine::LogType::Info), 1);
}

struct SecondHalfCase {
  const char* name;
  bool supported = true;
  int startResult = 0;
  hxr::BodyTrackingStateCode stateCode = hxr::BT_VALID;
  TrackingData::TrackingType modeAtSecondHalf = TrackingData::TrackingType::Body;
  bool startThrows = false;
  // What the second half leaves.
  int starts;
  TrackerState state;
  int calibrations;
  int lostCounter;  // the lost counter was 200 before
};

TEST_F(BodyTrackingRecoveryTest, TheSecondHalfOfARestartHasFourOutcomesAndActsOnlyInBodyMode) {
  using T = TrackingData::TrackingType;
  const std::vector<SecondHalfCase> cases = {
      {"started and valid", true, 0, hxr::BT_VALID, T::Body, false, 1, TrackerState::accurate, 0, 0},
      {"started but not valid", true, 0, hxr::BT_LIMITED, T::Body, false, 1, TrackerState::trackingLost, 1, 0},
      {"not started", true, 5, hxr::BT_VALID, T::Body, false, 1, TrackerState::trackingLost, 1, 200},
      {"not supported", false, 0, hxr::BT_VALID, T::Body, false, 0, TrackerState::notAccurate, 0, 200},
      {"the user left Body mode", true, 0, hxr::BT_VALID, T::Motion, false, 0, TrackerState::notAccurate, 0, 200},
      {"the start call fails", true, 0, hxr::BT_VALID, T::Body, true, 1, TrackerState::trackingLost, 1, 200},
  };
  for (const SecondHalfCase& c : cases) {
    TrackingData::ResetSharedState();
    TrackingData::TrackingTypeValue = T::Body;
    sim = SimulatedHeadset{};
    sim.setClock([this] { return clockSeconds; });
    sim.bodyTrackingSupportedFlag = c.supported;
    sim.startBodyTrackingResult = c.startResult;
    sim.bodyStatus.stateCode = c.stateCode;
    if (c.startThrows) sim.failCall("StartBodyTracking");
    trackerSetting->TrackerState = TrackerState::notAccurate;
    TrackingData::_bodyTrackingLostFrameCount = 200;
    TrackingData::_bodyDataEmptyFrameCount = 250;

    const auto restartAt = static_cast<float>(engine::Time::gameTime());
    TrackingData::RestartBodyTracking();
    TrackingData::RestartBodyTracking();  // refused: one second half only
    EXPECT_EQ(countLogged("recovery already in progress, skipping duplicate restart", engine::LogType::Warning), 1) << c.name;
    clearLog();
    TrackingData::TrackingTypeValue = c.modeAtSecondHalf;
    frames(29);
    EXPECT_TRUE(TrackingData::_isBodyTrackingRecovering) << c.name;
    frames(2);
    EXPECT_FALSE(TrackingData::_isBodyTrackingRecovering) << c.name;
    EXPECT_EQ(sim.callTotal("StopBodyTracking"), 1) << c.name;
    EXPECT_EQ(sim.callTotal("StartBodyTracking"), c.starts) << c.name;
    EXPECT_EQ(trackerSetting->TrackerState, c.state) << c.name;
    EXPECT_EQ(sim.callTotal("StartMotionTrackerCalibApp"), c.calibrations) << c.name;
    EXPECT_EQ(TrackingData::_bodyTrackingLostFrameCount, c.lostCounter) << c.name;
    if (c.calibrations > 0) {
      EXPECT_EQ(TrackingData::_bodyDataEmptyFrameCount, 0) << c.name;
      EXPECT_NEAR(TrackingData::_lastCalibAppLaunchTime - restartAt, 0.5f, 0.02f) << c.name;
    }
  }
}

// The health check runs in the tick component, after its ticks.
class BodyTrackingHealthCheckTest : public SessionFixture {};

TEST_F(BodyTrackingHealthCheckTest, ThreeLostChecksFiveSecondsApartRestartThenTheCheckPausesFifteenSeconds) {
  build();
  TrackingData::SetTrackingType(TrackingData::TrackingType::Body);
  // The samples arrive; only the state says lost (a restart that finds body tracking valid marks
  // it accurate, and the test marks it lost again).
  sim.clearCalls();
  std::vector<double> restarts;
  for (int i = 0; i < 60 * 45; ++i) {
    trackerSetting->TrackerState = TrackerState::trackingLost;
    const auto before = sim.callTotal("StopBodyTracking");
    frames(1);
    if (sim.callTotal("StopBodyTracking") > before) restarts.push_back(engine::Time::gameTime());
  }
  // Checks at 5, 10, 15 s: restart; none before 30; checks at 30, 35, 40: restart.
  ASSERT_EQ(restarts.size(), 2u);
  EXPECT_NEAR(restarts[0], 15.0, 0.02);
  EXPECT_NEAR(restarts[1], 40.0, 0.02);
  EXPECT_EQ(sim.callTotal("StartBodyTracking"), 2);

  // In Motion mode a state left lost restarts nothing and opens nothing.
  TrackingData::SetTrackingType(TrackingData::TrackingType::Motion);
  trackerSetting->TrackerState = TrackerState::trackingLost;
  sim.clearCalls();
  frames(60 * 60);
  EXPECT_EQ(sim.callTotal("StartBodyTracking"), 0);
  EXPECT_EQ(sim.callTotal("StartMotionTrackerCalibApp"), 0);
}

}  // namespace
