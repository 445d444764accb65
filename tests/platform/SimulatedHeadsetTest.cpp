// The simulated headset behind the vendor's tracking calls: determinism, scripting, failures and the
// call log, reached through the vendor entry points as the application reaches them.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/HXR_EnterpriseTracking.h"
#include "platform/HXR_HandTracking.h"
#include "platform/HXR_Input.h"
#include "platform/HXR_MotionTracking.h"
#include "platform/HXR_Plugin.h"
#include "platform/HXR_System.h"
#include "platform/HeadsetBackend.h"
#include "platform/SimulatedHeadset.h"
#include "platform/XrInputDevice.h"

namespace {

// Compares all seven components exactly, with no tolerance: a pose worked out twice from the same
// time must come out bit for bit the same. A quaternion and its negation turn alike but count as
// different here.
bool samePose(const hxr::Posef& a, const hxr::Posef& b) {
  return a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z &&
         a.orientation.x == b.orientation.x && a.orientation.y == b.orientation.y &&
         a.orientation.z == b.orientation.z && a.orientation.w == b.orientation.w;
}

// Puts a fresh simulator behind the static vendor calls for each test. Time is the plain field
// `clock`, so it stands still until a test assigns it.
class SimulatedHeadsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda reads `clock` at each call, so a new value takes effect with the next vendor
    // call, without setting the clock again.
    sim.setClock([this] { return clock; });
    // `install` hands back the backend it replaces, which `TearDown` needs.
    previous = HeadsetBackend::install(&sim);
  }
  // The installed pointer refers to a member of this fixture, so the earlier backend must be back
  // before the fixture goes.
  void TearDown() override { HeadsetBackend::install(previous); }

  // Takes no time argument: the pose belongs to whatever `clock` says at the moment of the call.
  // The frame number is dropped.
  hxr::Posef head() {
    hxr::SensorState state;
    int frame = 0;
    HXR_System::GetPredictedMainSensorStateNew(state, frame);
    return state.pose;
  }

  SimulatedHeadset sim;
  double clock = 0.0;
  HeadsetBackend* previous = nullptr;
};

TEST_F(SimulatedHeadsetTest, PosesArePureFunctionsOfTheirTime) {
  const hxr::Posef at0 = head();
  clock = 2.0;
  const hxr::Posef at2 = head();
  EXPECT_FALSE(samePose(at0, at2));
  // Going back to 0 rules out a pose built up from call to call: any hidden progress would make
  // the third reading differ from the first.
  clock = 0.0;
  EXPECT_TRUE(samePose(head(), at0));

  // Another simulator with the same start time gives the same values.
  SimulatedHeadset twin;
  // The twin's clock is fixed at 2.0, the time at which `at2` was read. It is asked directly,
  // because the vendor calls go to the installed simulator.
  twin.setClock([] { return 2.0; });
  hxr::SensorState state;
  int frame = 0;
  twin.predictedMainSensorState(state, frame);
  EXPECT_TRUE(samePose(state.pose, at2));

  // Controllers and trackers follow their time argument, not the clock.
  const engine::Vector3 left = HXR_Input::GetControllerPredictPosition(hxr::ControllerDevice::LeftController, 5e9);
  // The clock leaps while the argument stays 5e9, so an equal position shows that only the
  // argument counts.
  clock = 100.0;
  EXPECT_EQ(HXR_Input::GetControllerPredictPosition(hxr::ControllerDevice::LeftController, 5e9), left);
  // The same instant for the other hand has to give another place, which catches a device argument
  // that is ignored.
  EXPECT_NE(HXR_Input::GetControllerPredictPosition(hxr::ControllerDevice::RightController, 5e9), left);
  const hxr::TrackerPose tracker = HXR_Enterprise::GetTrackerPose("T0002", 4000);
  clock = 7.0;
  const hxr::TrackerPose again = HXR_Enterprise::GetTrackerPose("T0002", 4000);
  EXPECT_EQ(tracker.z, again.z);
  EXPECT_EQ(tracker.ry, again.ry);
}

TEST_F(SimulatedHeadsetTest, TheDisplayTimeRunsWithTheClockInMilliseconds) {
  // The display time does not begin at zero, so the test measures from `t0`: 1.25 s on the clock
  // must add 1250 ms.
  const double t0 = HXR_Enterprise::GetPredictedDisplayTime();
  clock = 1.25;
  EXPECT_DOUBLE_EQ(HXR_Enterprise::GetPredictedDisplayTime() - t0, 1250.0);
  // At clock 0 the display time is the start time in milliseconds, give or take 100, which leaves
  // the exact offset open.
  EXPECT_NEAR(t0, SimulatedHeadset::kDefaultStartSeconds * 1000.0, 100.0);
  // A pinned time replaces the computed one altogether, even with the clock at 1.25, hence the
  // exact comparison.
  sim.pinnedDisplayTime = 42.5;
  EXPECT_EQ(HXR_Enterprise::GetPredictedDisplayTime(), 42.5);
}

TEST_F(SimulatedHeadsetTest, MovingPosesStayPlausible) {
  // Steps of 0.37 s do not fit evenly into a second, so the 163 samples catch the motion at many
  // different phases.
  for (double t = 0; t < 60; t += 0.37) {
    clock = t;
    const hxr::Posef h = head();
    // The head may bob, but only within 5 cm of a height of 1.6.
    EXPECT_NEAR(h.position.y, 1.6, 0.05);
    // The squared length is enough, since it is 1 exactly when the length is 1.
    const float qn = h.orientation.x * h.orientation.x + h.orientation.y * h.orientation.y +
                     h.orientation.z * h.orientation.z + h.orientation.w * h.orientation.w;
    EXPECT_NEAR(qn, 1.0f, 1e-5f);
    // Start values outside the allowed ranges: a read that reports success without writing
    // anything fails the range checks below.
    float grip = -1, trigger = -1;
    engine::Vector2 axis{9, 9};
    const XrInputDevice right = XrInputDevice::AtNode(XrNode::RightHand);
    EXPECT_TRUE(right.TryGetFeatureValue(XrFeature::Grip, grip));
    EXPECT_TRUE(right.TryGetFeatureValue(XrFeature::Trigger, trigger));
    EXPECT_TRUE(right.TryGetFeatureValue(XrFeature::Primary2DAxis, axis));
    EXPECT_TRUE(grip >= 0 && grip <= 1 && trigger >= 0 && trigger <= 1);
    EXPECT_TRUE(std::fabs(axis.x) <= 1 && std::fabs(axis.y) <= 1);
  }
}

TEST_F(SimulatedHeadsetTest, JointAndRoleCountsAreScriptableAboveCapacity) {
  // The joint count and the array length are scripted separately. Both must reach the caller as
  // given, not cut to what a hand normally has, so that callers can be tested against too long an
  // array.
  sim.hands[0].jointCount = 30;
  sim.hands[0].jointArrayLength = 30;
  hxr::HandJointLocations hand;
  ASSERT_TRUE(HXR_HandTracking::GetJointLocations(hxr::HandType::HandLeft, hand));
  EXPECT_EQ(hand.jointCount, 30u);
  EXPECT_EQ(hand.jointLocationsLength, 30u);
  ASSERT_NE(hand.jointLocations, nullptr);
  // Index 1 is the right hand. The switch acts on that hand alone and shows as a false return
  // value.
  sim.hands[1].succeeds = false;
  EXPECT_FALSE(HXR_HandTracking::GetJointLocations(hxr::HandType::HandRight, hand));

  bool supported = false;
  HXR_MotionTracking::GetBodyTrackingSupported(supported);
  EXPECT_TRUE(supported);
  hxr::BodyTrackingData data;
  // These calls return 0 for success and another number for failure, the reverse of the boolean
  // hand calls above.
  EXPECT_NE(HXR_MotionTracking::GetBodyTrackingData({}, data), 0) << "no data before body tracking starts";
  ASSERT_EQ(HXR_MotionTracking::StartBodyTracking(hxr::BODY_JOINT_SET_BODY_FULL_START, {}), 0);
  // Set after tracking has started: the count is looked up with each data call, so a test can
  // change it midway.
  sim.bodyRoleCount = 30;
  ASSERT_EQ(HXR_MotionTracking::GetBodyTrackingData({}, data), 0);
  EXPECT_EQ(data.roleDataCount, 30u);
  // With the array missing the call still returns 0. A caller has to check the pointer too, as the
  // return code does not tell.
  sim.bodyRoleArrayMissing = true;
  ASSERT_EQ(HXR_MotionTracking::GetBodyTrackingData({}, data), 0);
  EXPECT_EQ(data.roleDatas, nullptr);
}

TEST_F(SimulatedHeadsetTest, BodyTrackingStateFollowsStartAndStop) {
  // Starts as true, but before the start only the status code is checked.
  bool tracking = true;
  hxr::BodyTrackingStatus status;
  HXR_MotionTracking::GetBodyTrackingState(tracking, status);
  EXPECT_EQ(status.stateCode, hxr::BT_INVALID);
  HXR_MotionTracking::StartBodyTracking(hxr::BODY_JOINT_SET_BODY_FULL_START, {});
  HXR_MotionTracking::GetBodyTrackingState(tracking, status);
  EXPECT_EQ(status.stateCode, hxr::BT_VALID);
  EXPECT_TRUE(tracking);
  HXR_MotionTracking::StopBodyTracking();
  HXR_MotionTracking::GetBodyTrackingState(tracking, status);
  EXPECT_EQ(status.stateCode, hxr::BT_INVALID);

  sim.bodyTrackingSupportedFlag = false;
  // An unsupported device refuses the start with a failure code.
  EXPECT_NE(HXR_MotionTracking::StartBodyTracking(hxr::BODY_JOINT_SET_BODY_FULL_START, {}), 0);
  sim.bodyTrackingSupportedFlag = true;
  // The scripted code comes back unchanged, and a start that fails this way must not leave
  // tracking running.
  sim.startBodyTrackingResult = 5;
  EXPECT_EQ(HXR_MotionTracking::StartBodyTracking(hxr::BODY_JOINT_SET_BODY_FULL_START, {}), 5);
  EXPECT_FALSE(sim.bodyTrackingRunning());
}

TEST_F(SimulatedHeadsetTest, BodyDataStayAwayForTheLostSpanWhileTheStateReadsValid) {
  ASSERT_EQ(HXR_MotionTracking::StartBodyTracking(hxr::BODY_JOINT_SET_BODY_FULL_START, {}), 0);
  hxr::BodyTrackingData data;
  bool tracking = false;
  hxr::BodyTrackingStatus status;
  clock = 10.0;
  // The span counts from the clock at this call: lost at 10 for 4 s means until 14.
  sim.loseBodyData(4.0);
  for (const double at : {10.0, 12.0, 13.99}) {
    clock = at;
    EXPECT_TRUE(sim.bodyDataLost()) << at;
    EXPECT_EQ(HXR_MotionTracking::GetBodyTrackingData({}, data), SimulatedHeadset::kNoBodyData) << at;
    // The state goes on reading valid through the whole loss, so a client that watches only the
    // state cannot notice it. The data call's return code is the sign.
    HXR_MotionTracking::GetBodyTrackingState(tracking, status);
    EXPECT_EQ(status.stateCode, hxr::BT_VALID) << at;
  }
  // A restart inside the span succeeds and still brings nothing.
  HXR_MotionTracking::StopBodyTracking();
  ASSERT_EQ(HXR_MotionTracking::StartBodyTracking(hxr::BODY_JOINT_SET_BODY_FULL_START, {}), 0);
  EXPECT_NE(HXR_MotionTracking::GetBodyTrackingData({}, data), 0);
  // The end does not belong to the span: 13.99 is still lost, 14.0 is not.
  clock = 14.0;
  EXPECT_FALSE(sim.bodyDataLost());
  ASSERT_EQ(HXR_MotionTracking::GetBodyTrackingData({}, data), 0);
  // 24 is the role count when a test scripts no other.
  EXPECT_EQ(data.roleDataCount, 24u);

  // Without a length the data stay away until restored, however long that is.
  sim.loseBodyData();
  // About 115 days on the clock, to show that an open-ended loss does not run out.
  clock = 1e7;
  EXPECT_NE(HXR_MotionTracking::GetBodyTrackingData({}, data), 0);
  sim.restoreBodyData();
  EXPECT_EQ(HXR_MotionTracking::GetBodyTrackingData({}, data), 0);
}

TEST_F(SimulatedHeadsetTest, BodyTrackingCallsAreCountedPastTheLogsCapacity) {
  // Empties the log and the totals, so that the figures below count from zero.
  sim.clearCalls();
  // The calibration application only counts: nothing is started.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(HXR_MotionTracking::StartMotionTrackerCalibApp(), 0);
  bool supported = false;
  HXR_MotionTracking::GetBodyTrackingSupported(supported);
  HXR_MotionTracking::StopBodyTracking();
  // More calls than the log holds, so the five made above are pushed out of it.
  const auto extra = static_cast<std::int64_t>(SimulatedHeadset::kCallLogCapacity) + 10;
  for (std::int64_t i = 0; i < extra; ++i) HXR_Plugin::Hxr_GetFocusState();
  // `callCount` searches the log, which forgets old entries, while `callTotal` keeps its own
  // running figure. Use the total wherever many calls may lie between.
  EXPECT_EQ(sim.callCount("StartMotionTrackerCalibApp"), 0) << "gone from the log";
  EXPECT_EQ(sim.callTotal("StartMotionTrackerCalibApp"), 3);
  EXPECT_EQ(sim.callTotal("GetBodyTrackingSupported"), 1);
  EXPECT_EQ(sim.callTotal("StopBodyTracking"), 1);
  EXPECT_EQ(sim.callTotal("Hxr_GetFocusState"), extra);
  EXPECT_EQ(sim.callTotal("StartBodyTracking"), 0);
  // A failing call counts too: it was made.
  sim.failCall("StartBodyTracking");
  // Without a number `failCall` covers a single call, which throws instead of returning a code.
  EXPECT_THROW(HXR_MotionTracking::StartBodyTracking(hxr::BODY_JOINT_SET_BODY_FULL_START, {}), std::runtime_error);
  EXPECT_EQ(sim.callTotal("StartBodyTracking"), 1);
  sim.clearCalls();
  EXPECT_EQ(sim.callTotal("StartMotionTrackerCalibApp"), 0);
}

TEST_F(SimulatedHeadsetTest, AControllerSwitchedOffReadsNothingAndHeldControlsOverrideTheMovingOnes) {
  const XrInputDevice right = XrInputDevice::AtNode(XrNode::RightHand);
  // The first index is the hand (0 left, 1 right), the second the feature. The trigger is read
  // from the first member of the value and the button from the last.
  sim.featureOverrides[1][static_cast<int>(XrFeature::Trigger)] = XrFeatureValue{0.25f, 0, false};
  sim.featureOverrides[1][static_cast<int>(XrFeature::PrimaryButton)] = XrFeatureValue{0, 0, true};
  // Free controls move with time, so one reading could match by chance; the same value at three
  // times must come from the override.
  for (const double at : {0.0, 1.5, 3.0}) {
    clock = at;
    float trigger = -1;
    bool primary = false;
    ASSERT_TRUE(right.TryGetFeatureValue(XrFeature::Trigger, trigger));
    ASSERT_TRUE(right.TryGetFeatureValue(XrFeature::PrimaryButton, primary));
    // 0.25 has an exact binary form, so it can be compared without tolerance.
    EXPECT_EQ(trigger, 0.25f) << at;
    EXPECT_TRUE(primary) << at;
  }

  // Being switched off shows in two ways: a feature read returns false, while the pose calls,
  // which have no such result, give the zero position and the identity rotation.
  sim.controllerConnected[1] = false;
  float grip = -1;
  EXPECT_FALSE(right.TryGetFeatureValue(XrFeature::Grip, grip));
  EXPECT_EQ(grip, -1) << "a failed read leaves the value";
  EXPECT_EQ(HXR_Input::GetControllerPredictPosition(hxr::ControllerDevice::RightController, 1e6), (engine::Vector3{}));
  EXPECT_EQ(HXR_Input::GetControllerPredictRotation(hxr::ControllerDevice::RightController, 1e6),
            engine::Quaternion::identity());
  // Only the right controller is off; the left one must go on giving a pose and its grip.
  EXPECT_NE(HXR_Input::GetControllerPredictPosition(hxr::ControllerDevice::LeftController, 1e6), (engine::Vector3{}));
  EXPECT_TRUE(XrInputDevice::AtNode(XrNode::LeftHand).TryGetFeatureValue(XrFeature::Grip, grip));
}

TEST_F(SimulatedHeadsetTest, TheAimOfATrackedHandIsComputedAndScriptable) {
  hxr::HandAimState aim;
  // A value the call has to overwrite: it returns true and writes 0 even when no hand is tracked,
  // so a stale status cannot linger.
  aim.aimStatus = 99;
  ASSERT_TRUE(HXR_HandTracking::GetAimState(hxr::HandType::HandLeft, aim));
  EXPECT_EQ(aim.aimStatus, 0u) << "controllers in hand: no hand is tracked";
  EXPECT_EQ(aim.touchStrengthRay, 0.0f);

  sim.activeInput = hxr::ActiveInputDevice::HandTrackingActive;
  HXR_HandTracking::GetAimState(hxr::HandType::HandLeft, aim);
  EXPECT_EQ(aim.aimStatus, hxr::AimComputed | hxr::AimRayValid);
  // A hand whose joints cannot be read has no aim either.
  sim.hands[1].succeeds = false;
  HXR_HandTracking::GetAimState(hxr::HandType::HandRight, aim);
  EXPECT_EQ(aim.aimStatus, 0u) << "a hand that cannot be read";

  // The scripted aim wins although this hand is still marked as unreadable, so aim can be tested
  // without joints.
  sim.aims[1].status = hxr::AimRayTouched | hxr::AimIndexPinching;
  sim.aims[1].strength = 0.5f;
  HXR_HandTracking::GetAimState(hxr::HandType::HandRight, aim);
  // Written as a number to pin the flag values themselves: 0x204 is the two bits 0x200 and 0x004.
  EXPECT_EQ(aim.aimStatus, 0x204u);
  EXPECT_EQ(aim.touchStrengthRay, 0.5f);
  // All four reads are in the log, also those that gave status 0.
  EXPECT_EQ(sim.callCount("GetAimState"), 4);
}

TEST_F(SimulatedHeadsetTest, TrackerListsUpToTwelveWithSerials) {
  EXPECT_EQ(HXR_Enterprise::GetTrackerDevices().size(), 3u);
  // Asking for 20 gives 12, the most the simulator lists.
  sim.setTrackerCount(20);
  const auto devices = HXR_Enterprise::GetTrackerDevices();
  ASSERT_EQ(devices.size(), 12u);
  EXPECT_EQ(devices[0].sn, "T0001");
  // Serials count from one: index 11 is the twelfth tracker, with serial T0012 and id 1012.
  EXPECT_EQ(devices[11].sn, "T0012");
  EXPECT_EQ(devices[11].id, 1012);
  EXPECT_EQ(devices[0].connectState, 1);
  // Distinct trackers stand in distinct places.
  EXPECT_NE(HXR_Enterprise::GetTrackerPose("T0001", 1000).x, HXR_Enterprise::GetTrackerPose("T0002", 1000).x);
}

TEST_F(SimulatedHeadsetTest, ScriptedFailuresThrowTheGivenNumberOfTimes) {
  // Two calls throw, then the third answers normally again with no reset in between.
  sim.failCall("GetActiveInputDevice", 2);
  EXPECT_THROW(HXR_HandTracking::GetActiveInputDevice(), std::runtime_error);
  EXPECT_THROW(HXR_HandTracking::GetActiveInputDevice(), std::runtime_error);
  EXPECT_EQ(HXR_HandTracking::GetActiveInputDevice(), hxr::ActiveInputDevice::ControllerActive);
  sim.failCall("Hxr_GetFocusState");
  // A number of 0 takes back the failure just set, so the call goes through.
  sim.failCall("Hxr_GetFocusState", 0);
  EXPECT_TRUE(HXR_Plugin::Hxr_GetFocusState());
}

TEST_F(SimulatedHeadsetTest, EveryCallIsLoggedInOrderWithItsArgument) {
  sim.clearCalls();
  HXR_Enterprise::GetPredictedDisplayTime();
  HXR_Enterprise::GetTrackerPose("T0003", 123);
  HXR_MotionTracking::CheckMotionTrackerNumber(hxr::MotionTrackerNum::THREE);
  const auto calls = sim.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_STREQ(calls[0].name, "GetPredictedDisplayTime");
  EXPECT_STREQ(calls[1].name, "GetTrackerPose");
  EXPECT_STREQ(calls[1].text, "T0003");
  // The log keeps any numeric argument as a double: the time 123 becomes 123.0, and the enumerator
  // THREE becomes 3.0.
  EXPECT_EQ(calls[1].value, 123.0);
  EXPECT_EQ(calls[2].value, 3.0);
  EXPECT_EQ(sim.callCount("GetTrackerPose"), 1);

  // The log keeps the latest calls once it is full.
  for (std::size_t i = 0; i < SimulatedHeadset::kCallLogCapacity + 5; ++i) HXR_Plugin::Hxr_GetFocusState();
  // A serial longer than the log entry's text field: it is cut to the field's size less one, which
  // leaves room for the terminating zero.
  HXR_Enterprise::GetTrackerPose(std::string(40, 's'), 1);
  const auto full = sim.calls();
  EXPECT_EQ(full.size(), SimulatedHeadset::kCallLogCapacity);
  EXPECT_STREQ(full.back().name, "GetTrackerPose");
  EXPECT_EQ(std::string(full.back().text), std::string(sizeof full.back().text - 1, 's'));
  // Pushed out by the newer calls, though it was found in the log above.
  EXPECT_EQ(sim.callCount("CheckMotionTrackerNumber"), 0);
}

// The console refuses to fail a call it does not know, so the list must name every call.
TEST_F(SimulatedHeadsetTest, TheListOfCallNamesNamesEveryCallOnce) {
  sim.clearCalls();
  // Called through the interface, as the vendor classes know only a `HeadsetBackend`. The order of
  // the calls below must be that of `kCallNames`: a new backend call needs its name in the list
  // and its call here, at the same place.
  HeadsetBackend& b = sim;
  b.predictedDisplayTime();
  b.trackerDevices();
  b.trackerPose("T0001", 0);
  b.cameraParametersNew(1, 1);
  hxr::SensorState state;
  int frame = 0;
  b.predictedMainSensorState(state, frame);
  b.controllerPredictPosition(hxr::ControllerDevice::LeftController, 0);
  b.controllerPredictRotation(hxr::ControllerDevice::LeftController, 0);
  b.controllerDeviceType();
  XrFeatureValue value;
  b.readFeature(XrNode::LeftHand, XrFeature::Grip, value);
  b.focusState();
  b.activeInputDevice();
  hxr::HandJointLocations hand;
  b.jointLocations(hxr::HandType::HandLeft, hand);
  hxr::HandAimState aim;
  b.aimState(hxr::HandType::HandLeft, aim);
  bool flag = false;
  b.bodyTrackingSupported(flag);
  b.startBodyTracking(hxr::BODY_JOINT_SET_BODY_FULL_START, {});
  // Tracking is stopped before the data are asked for, which does no harm here: a call is logged
  // whether it succeeds or not.
  b.stopBodyTracking();
  hxr::BodyTrackingStatus status;
  b.bodyTrackingState(flag, status);
  hxr::BodyTrackingData data;
  b.bodyTrackingData({}, data);
  b.checkMotionTrackerNumber(hxr::MotionTrackerNum::ONE);
  b.startMotionTrackerCalibApp();
  hxr::MotionTrackerLocation location;
  b.motionTrackerLocation(1001, location, flag);
  hxr::EyeTrackingState eyes;
  b.eyeTrackingState(flag, eyes);
  engine::Vector3 gaze{0, 0, 1};
  b.combinedEyeGaze(gaze);
  const auto calls = sim.calls();
  // Equal sizes are required first, so the loop cannot index past the end of either list.
  ASSERT_EQ(calls.size(), SimulatedHeadset::kCallNames.size());
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(SimulatedHeadset::kCallNames[i], calls[i].name);
}

TEST_F(SimulatedHeadsetTest, InstallingABackendRedirectsTheVendorCalls) {
  SimulatedHeadset other;
  // A pinned time that the fixture's simulator does not give, so the answer tells which of the two
  // was asked.
  other.pinnedDisplayTime = 1.0;
  HeadsetBackend* before = HeadsetBackend::install(&other);
  EXPECT_EQ(before, &sim);
  EXPECT_EQ(HXR_Enterprise::GetPredictedDisplayTime(), 1.0);
  // Must happen before `other` leaves the scope, as the vendor calls would otherwise still lead to
  // it.
  HeadsetBackend::install(before);
  EXPECT_NE(HXR_Enterprise::GetPredictedDisplayTime(), 1.0);
  // The second time query went to the fixture's simulator, so this one saw only the first.
  EXPECT_EQ(other.callCount("GetPredictedDisplayTime"), 1);
}

TEST_F(SimulatedHeadsetTest, CameraParametersAreThoseScripted) {
  sim.cameraParams.fx = 99.5;
  const RGBCameraParamsNew p = HXR_Enterprise::GetCameraParametersNewEx(2048, 768);
  EXPECT_EQ(p.fx, 99.5);
  // Only `fx` was scripted; the other parameters keep their defaults, among them this position.
  EXPECT_EQ(p.l_pos, (engine::Vector3{0.03f, -0.01f, 0.0f}));
  EXPECT_EQ(HXR_Input::GetControllerDeviceType(), hxr::ControllerDeviceType::HEADSET_MODEL_U);
}

}  // namespace
