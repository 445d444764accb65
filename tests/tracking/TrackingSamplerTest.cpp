// The sampler: which groups a tick samples (mode, switches, active input), the vendor calls behind
// them, the capacities, the axis conversion, the mode switch and the body-loss marking.
#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <stdexcept>
#include <string>

#include "tests/tracking/TrackingSceneFixture.h"

using namespace testing_support;
using Robot::TrackingData;
using Type = TrackingData::TrackingType;

namespace {

// Runs single sampler ticks against a simulated headset: a test sets switches, mode and headset
// state, calls CollectData, then inspects the frame cache, the counters, the headset's call list
// or the record's JSON text. Mode, switches, tracker list, cache and loss counters are static in
// TrackingData, so they outlive a sampler object and the fixture resets them around each test.
// SetTrackingType calls the headset at once, so the flags it depends on have to be set before it.
// The extrinsics stay with the sampler object, which is why some tests build a fresh one.
class TrackingSamplerTest : public TrackingSceneFixture {
 protected:
  // Finds the groups by plain text search. The key is matched with both quotes and the colon, so
  // "leftHand" inside a record does not count as "Hand".
  std::set<std::string> groupsOf(const std::string& text) {
    std::set<std::string> found;
    for (const char* key : {"Head", "Controller", "Hand", "Body", "Motion"})
      if (hasMember(text, key)) found.insert(key);
    return found;
  }

  TrackingData sampler;
};

// One row of the gating table: what is set before a tick and the groups its record may then
// contain.
struct GatingCase {
  const char* name;
  Type mode;
  bool handSwitch;
  hxr::ActiveInputDevice input;
  // Number of entries put into motionInfos. It also indexes sim.trackers, so it must not exceed
  // the trackers the simulator holds.
  int trackers;
  bool bodySupported;
  // The exact set expected, so an extra group fails the row just as a missing one does.
  std::set<std::string> groups;
};

TEST_F(TrackingSamplerTest, GatingByModeSwitchesAndActiveInput) {
  using In = hxr::ActiveInputDevice;
  // Hands need both the switch and hand input, whatever the mode. Motion also needs at least one
  // listed tracker. With body tracking unsupported even Head and Controller are missing, because
  // choosing the mode then leaves their switches off.
  const GatingCase cases[] = {
      {"nothing chosen", Type::None, false, In::ControllerActive, 3, true, {}},
      {"hands on, hand input", Type::None, true, In::HandTrackingActive, 3, true, {"Hand"}},
      {"hands on, controller input", Type::None, true, In::ControllerActive, 3, true, {}},
      {"hands on, head input", Type::None, true, In::HeadActive, 3, true, {}},
      {"hands off, hand input", Type::None, false, In::HandTrackingActive, 3, true, {}},
      {"motion", Type::Motion, false, In::ControllerActive, 3, true, {"Head", "Controller", "Motion"}},
      {"motion with hands", Type::Motion, true, In::HandTrackingActive, 3, true,
       {"Head", "Controller", "Hand", "Motion"}},
      {"motion without trackers", Type::Motion, false, In::ControllerActive, 0, true, {"Head", "Controller"}},
      {"body", Type::Body, false, In::ControllerActive, 3, true, {"Head", "Controller", "Body"}},
      {"body with hands", Type::Body, true, In::HandTrackingActive, 3, true, {"Head", "Controller", "Hand", "Body"}},
      {"body unsupported", Type::Body, false, In::ControllerActive, 3, false, {}},
  };
  for (const GatingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The switches are static and head and controllers stay on once a mode was chosen, so without
    // the reset a row would inherit groups from the row before.
    TrackingData::ResetSharedState();
    TrackingData fresh;
    // Assigning a new value keeps the object's address, so the installed backend pointer stays
    // valid. The clock set by the fixture is overwritten and has to be set again.
    sim = SimulatedHeadset{};
    sim.setClock([this] { return clockSeconds; });
    sim.activeInput = c.input;
    sim.bodyTrackingSupportedFlag = c.bodySupported;
    TrackingData::SetHandTrackingOn(c.handSwitch);
    // Has to follow the support flag, which is consulted while the mode is being chosen.
    TrackingData::SetTrackingType(c.mode);
    // The serial numbers are taken from the simulator's own trackers, so the sampler asks for
    // trackers it knows.
    for (int i = 0; i < c.trackers; ++i) TrackingData::motionInfos.push_back({1001 + i, sim.trackers[static_cast<std::size_t>(i)].sn, 1});
    const std::string text = sampleAndRecord(fresh);
    EXPECT_EQ(groupsOf(text), c.groups) << text;
    // Follows what was chosen, not what was sampled: with hands on and controller input it is true
    // although the record has no group.
    EXPECT_EQ(TrackingData::HasTracking(), c.mode != Type::None || c.handSwitch);
    EXPECT_NE(text.find(std::string("\"TrackingType\":\"") + std::string(TrackingData::TrackingTypeName(c.mode)) + "\""),
              std::string::npos);
    // The closing brace is part of the search, so a number that merely starts with the expected
    // digits does not match.
    EXPECT_NE(text.find(",\"Input\":" + std::to_string(static_cast<int>(c.input)) + "}"), std::string::npos);
  }
}

TEST_F(TrackingSamplerTest, ChoosingAModeSwitchesHeadAndControllersOnForGood) {
  EXPECT_FALSE(TrackingData::HeadOn);
  TrackingData::SetTrackingType(Type::Motion);
  EXPECT_TRUE(TrackingData::HeadOn && TrackingData::ControllerOn);
  // Choosing Motion stops body tracking even though it was never started here.
  EXPECT_EQ(sim.callCount("StopBodyTracking"), 1);
  EXPECT_EQ(sim.callCount("CheckMotionTrackerNumber"), 1);
  // Reads the last call made, so this also relies on the tracker check coming after
  // StopBodyTracking.
  EXPECT_EQ(sim.calls().back().value, 3.0);  // three trackers asked for
  TrackingData::SetTrackingType(Type::None);
  EXPECT_EQ(TrackingData::TrackingTypeValue, Type::None);
  // Going back to None clears the mode but not these two switches.
  EXPECT_TRUE(TrackingData::HeadOn && TrackingData::ControllerOn);
}

TEST_F(TrackingSamplerTest, BodyOnAHeadsetWithoutBodyTracking) {
  sim.bodyTrackingSupportedFlag = false;
  TrackingData::SetTrackingType(Type::Body);
  EXPECT_TRUE(loggedContains("Body tracking is not supported on this device.", engine::LogType::Error));
  // The mode is stored although the headset refuses it, and that is why the ticks below count
  // empty body frames.
  EXPECT_EQ(TrackingData::TrackingTypeValue, Type::Body);
  EXPECT_FALSE(TrackingData::HeadOn || TrackingData::ControllerOn);
  EXPECT_EQ(sim.callCount("StartBodyTracking"), 0);
  for (int i = 0; i < 5; ++i) sampler.CollectData();
  EXPECT_EQ(TrackingData::_bodyDataEmptyFrameCount, 5);
  int errors = 0;
  for (const auto& m : logged())
    if (m.text == "Body tracking is not supported on this device.") ++errors;
  // The error comes from choosing the mode; the five ticks add no further one.
  EXPECT_EQ(errors, 1);
}

TEST_F(TrackingSamplerTest, BodyWithUncalibratedTrackersOpensTheCalibrationApp) {
  clockSeconds = 12.0;
  // With a limited status, the first two messages open the calibration app and log the error; too
  // few trackers does neither.
  for (const auto& [message, opens] : std::initializer_list<std::pair<hxr::BodyTrackingMessage, bool>>{
           {hxr::BT_MESSAGE_UNKNOWN, true},
           {hxr::BT_MESSAGE_TRACKER_NOT_CALIBRATED, true},
           {hxr::BT_MESSAGE_TRACKER_NUM_NOT_ENOUGH, false},
       }) {
    // Calls and log lines pile up over the loop, so both are cleared to make the expected 0 or 1
    // hold for one row.
    sim.clearCalls();
    clearLog();
    sim.bodyStatus = {hxr::BT_LIMITED, message};
    // From the second row on the mode is already Body, so the test also needs SetTrackingType to
    // repeat its check when the mode does not change.
    TrackingData::SetTrackingType(Type::Body);
    EXPECT_EQ(sim.callCount("StartMotionTrackerCalibApp"), opens ? 1 : 0) << message;
    EXPECT_EQ(loggedContains("Body tracking calibration is not valid.", engine::LogType::Error), opens);
    EXPECT_TRUE(TrackingData::HeadOn);
  }
}

TEST_F(TrackingSamplerTest, CountsAboveCapacityAreCutToTheCache) {
  TrackingData::SetHandTrackingOn(true);
  sim.activeInput = hxr::ActiveInputDevice::HandTrackingActive;
  // The third value is the reported joint count and the fourth the number of joints handed back.
  sim.hands[0] = {true, 1, 30, 30, 1.0f};
  sim.hands[1] = {true, 1, 26, 5, 1.0f};  // fewer joints handed back than reported
  TrackingData::SetTrackingType(Type::Body);
  sim.bodyRoleCount = 30;
  const std::string text = sampleAndRecord(sampler);
  const TrackingFrameCache& cache = TrackingData::FrameCache;
  // The cache keeps the smallest of reported count, joints handed back and capacity: 30 is cut to
  // 26 on the left, 26 falls to 5 on the right, and 30 body roles become 24.
  EXPECT_EQ(cache.LeftHandJointCount, 26);
  EXPECT_EQ(cache.RightHandJointCount, 5);
  EXPECT_EQ(cache.BodyJointCount, 24);
  // The record's count member carries the reported number, 30 and 26, not the cached 26 and 5.
  // Readers of the record must not take it for the number of joints that follow.
  EXPECT_NE(text.find("\"leftHand\":{\"isActive\":1,\"count\":30,"), std::string::npos);
  EXPECT_NE(text.find("\"rightHand\":{\"isActive\":1,\"count\":26,"), std::string::npos);
  // This is the last of the 24 bone names, so finding it shows that the joints were written up to
  // the end of the table.
  EXPECT_NE(text.find("{\"bone\":\"r-hand\""), std::string::npos);
}

TEST_F(TrackingSamplerTest, AHandWithoutJointsOrAFailedReadLeavesItsFlagClear) {
  TrackingData::SetHandTrackingOn(true);
  sim.activeInput = hxr::ActiveInputDevice::HandTrackingActive;
  // The read succeeds and the hand is active with 26 joints handed back, but a reported count of 0
  // is enough to leave it invalid.
  sim.hands[0] = {true, 1, 0, 26, 1.0f};
  sim.hands[1].succeeds = false;
  EXPECT_FALSE(hasMember(sampleAndRecord(sampler), "Hand"));
  EXPECT_FALSE(TrackingData::FrameCache.LeftHandValid || TrackingData::FrameCache.RightHandValid);
}

TEST_F(TrackingSamplerTest, ABodySampleWithoutRoleArraySendsNoStaleJoints) {
  TrackingData::SetTrackingType(Type::Body);
  // The first tick fills the cache with joints. Without them the second tick would have nothing
  // stale to send and the test would prove nothing, hence the ASSERT.
  ASSERT_TRUE(hasMember(sampleAndRecord(sampler), "Body"));
  sim.bodyRoleArrayMissing = true;
  const std::string text = sampleAndRecord(sampler);
  EXPECT_FALSE(hasMember(text, "Body")) << text;
  // One, not two: the first tick had data and did not count.
  EXPECT_EQ(TrackingData::_bodyDataEmptyFrameCount, 1);
}

TEST_F(TrackingSamplerTest, AxesAreMirroredExceptForBodyJoints) {
  TrackingData::SetHandTrackingOn(true);
  TrackingData::SetTrackingType(Type::Body);
  sim.activeInput = hxr::ActiveInputDevice::HandTrackingActive;
  // Position (1, 2, 3) becomes (1, 2, -3) and rotation (0.1, 0.2, 0.3, 0.9) becomes (0.1, 0.2,
  // -0.3, -0.9). Negating z and w gives the same rotation as negating x and y, which is what
  // mirroring the z axis asks for.
  const hxr::Posef vendor{{0.1f, 0.2f, 0.3f, 0.9f}, {1, 2, 3}};
  sim.pinnedHead = vendor;
  sim.pinnedController[0] = SimulatedHeadset::ControllerPin{{1, 2, 3}, {0.1f, 0.2f, 0.3f, 0.9f}};
  sim.pinnedHandJoints[1] = {vendor};
  // The leading 0 is the role, followed by position and rotation. The body checks below expect
  // these values with their signs unchanged.
  sim.pinnedBody = {{0, 1, 2, 3, 0.1, 0.2, 0.3, 0.9}};
  sampler.CollectData();
  // A reference to the static cache, so the checks after the second tick see that tick's values
  // through it.
  const TrackingFrameCache& c = TrackingData::FrameCache;
  const engine::Vector3 mirrored{1, 2, -3};
  const engine::Quaternion turned{0.1f, 0.2f, -0.3f, -0.9f};
  EXPECT_EQ(c.HeadPosition, mirrored);
  EXPECT_EQ(c.HeadRotation, turned);
  EXPECT_EQ(c.LeftControllerPosition, mirrored);
  EXPECT_EQ(c.LeftControllerRotation, turned);
  EXPECT_EQ(c.RightHandPositions[0], mirrored);
  EXPECT_EQ(c.RightHandRotations[0], turned);
  EXPECT_EQ(c.BodyPositions[0], (engine::Vector3{1, 2, 3}));
  EXPECT_EQ(c.BodyRotations[0], (engine::Quaternion{0.1f, 0.2f, 0.3f, 0.9f}));

  TrackingData::SetTrackingType(Type::Motion);
  TrackingData::motionInfos = {{1, "A", 1}};
  // Pinned under the serial number that motionInfos lists; the sampler looks poses up by that
  // text.
  sim.pinnedTrackerPoses["A"] = {1, 2, 3, 0.1, 0.2, 0.3, 0.9};
  sampler.CollectData();
  EXPECT_EQ(c.MotionPositions[0], mirrored);
  EXPECT_EQ(c.MotionRotations[0], turned);
  EXPECT_EQ(c.MotionSNs[0], "A");
}

TEST_F(TrackingSamplerTest, ControllersGetTheMicrosecondTimeAndTrackersTheTruncatedDisplayTime) {
  TrackingData::SetTrackingType(Type::Motion);
  TrackingData::motionInfos = {{1, "T0001", 1}};
  sim.pinnedDisplayTime = 8123456.789;
  // Drops the calls made by choosing the mode, leaving those of the single tick.
  sim.clearCalls();
  sampler.CollectData();
  for (const auto& call : sim.calls()) {
    if (std::string_view(call.name) == "GetControllerPredictPosition") {
      // 8123456.789 ms times 1000 is 8123456789 µs. The comparison allows for the rounding of the
      // multiplication.
      EXPECT_DOUBLE_EQ(call.value, 8123456.789 * 1000.0);
    }
    if (std::string_view(call.name) == "GetTrackerPose") {
      // The fraction is cut off, so 8123456.789 is passed on as 8123456.
      EXPECT_EQ(call.value, 8123456.0);
      EXPECT_STREQ(call.text, "T0001");
    }
  }
  // The display time is read once for the tick and once more for every tracker.
  EXPECT_EQ(sim.callCount("GetPredictedDisplayTime"), 2);
}

TEST_F(TrackingSamplerTest, TheExtrinsicsAreFixedAtTheFirstTickFromTheCaptureSize) {
  // Has to be set before the first tick, since the size is not asked for again afterwards.
  camera.width = 1280;
  camera.height = 480;
  const std::string first = sampleAndRecord(sampler);
  // Changed after the first tick, so it would show in the second record if the extrinsics were
  // read again.
  sim.cameraParams.l_pos = {0.125f, -0.001f, 1.5f};
  const std::string later = sampleAndRecord(sampler);
  EXPECT_EQ(sim.callCount("GetCameraParametersNewEx"), 1);
  for (const auto& call : sim.calls()) {
    if (std::string_view(call.name) == "GetCameraParametersNewEx") {
      // The simulator records width and height packed into one number: 1280 times 100000 plus 480
      // is 128000480.
      EXPECT_EQ(call.value, 1280.0 * 100000.0 + 480.0);
    }
  }
  // Only the text before appState is compared, because later members may differ from tick to tick.
  EXPECT_EQ(first.substr(0, first.find("\"appState\"")), later.substr(0, later.find("\"appState\"")));

  // A fresh sampler computes them anew: the vector text rounds half away from zero.
  TrackingData fresh;
  // 0.125 gives 0.13, where rounding half to even would give 0.12, and -0.001 gives 0.00 without a
  // minus sign.
  EXPECT_NE(sampleAndRecord(fresh).find("\"RGBcamera_Extrinsics\":\"(0.13, 0.00, 1.50),"), std::string::npos);
}

TEST_F(TrackingSamplerTest, TheStateAndModeNamesFollowTheirHolders) {
  for (const auto& [state, name] : std::initializer_list<std::pair<TrackerState, const char*>>{
           {TrackerState::accurate, "accurate"},
           {TrackerState::trackingLost, "trackingLost"},
           {TrackerState::noBody, "noBody"},
           {TrackerState::notAccurate, "notAccurate"},
       }) {
    // The state lives in the scene's settings component, so a change there must reach the very
    // next record.
    trackerSetting->TrackerState = state;
    EXPECT_NE(sampleAndRecord(sampler).find(std::string("\"TrackerState\":\"") + name + "\""), std::string::npos);
  }
}

TEST_F(TrackingSamplerTest, SamplingWithoutTrackerSettingsOrCameraAdapterFails) {
  TrackerSetting* saved = TrackerSetting::Ins;
  TrackerSetting::Ins = nullptr;
  EXPECT_THROW(sampler.CollectData(), std::runtime_error);
  // Put back before the next check, so that the second throw can come from the missing camera
  // adapter alone.
  TrackerSetting::Ins = saved;

  EnterpriseAPI_RGB::Ins = nullptr;
  EXPECT_THROW(sampler.CollectData(), std::runtime_error);
  EnterpriseAPI_RGB::Ins = &camera;
  // This successful tick stores the extrinsics, and it also shows that the two failed ticks did
  // not spoil the sampler.
  EXPECT_NO_THROW(sampler.CollectData());
  // Once the extrinsics are known the adapter is not needed any more.
  EnterpriseAPI_RGB::Ins = nullptr;
  EXPECT_NO_THROW(sampler.CollectData());
}

TEST_F(TrackingSamplerTest, MissingBodyDataMarksTheStateLostAfterOneSecondAndDataRecoverIt) {
  TrackingData::SetTrackingType(Type::Body);
  sim.bodyStatus = {hxr::BT_INVALID, hxr::BT_MESSAGE_TRACKER_PERSISTENT_INVISIBILITY};
  // The limit is 60 ticks in a row without data: after 59 the state is untouched, and the next
  // tick changes it.
  for (int i = 0; i < 59; ++i) sampler.CollectData();
  EXPECT_EQ(trackerSetting->TrackerState, TrackerState::accurate);
  sampler.CollectData();
  EXPECT_EQ(trackerSetting->TrackerState, TrackerState::trackingLost);
  int warnings = 0;
  for (const auto& m : logged())
    if (m.text == "[TrackingData] Body tracking lost detected") ++warnings;
  EXPECT_EQ(warnings, 1);

  sim.bodyStatus = {hxr::BT_VALID, hxr::BT_MESSAGE_UNKNOWN};
  sampler.CollectData();
  sampler.CollectData();
  // Valid data sets the state back and zeroes both counters, so a later loss has to last the full
  // 60 ticks again.
  EXPECT_EQ(trackerSetting->TrackerState, TrackerState::accurate);
  EXPECT_EQ(TrackingData::_bodyTrackingLostFrameCount, 0);
  EXPECT_EQ(TrackingData::_bodyDataEmptyFrameCount, 0);
  int infos = 0;
  for (const auto& m : logged())
    if (m.text == "[TrackingData] Body tracking recovered successfully") ++infos;
  // Two good ticks ran, yet the recovery is reported once.
  EXPECT_EQ(infos, 1);
}

TEST_F(TrackingSamplerTest, AFailingDataCallCountsAsAMissingSample) {
  TrackingData::SetTrackingType(Type::Body);
  // Any result other than success will do; the status is left as the simulator starts it, so the
  // failure comes from the data call alone.
  sim.bodyDataResult = 3;
  sampler.CollectData();
  EXPECT_FALSE(TrackingData::FrameCache.BodyValid);
  EXPECT_EQ(TrackingData::_bodyDataEmptyFrameCount, 1);
  // Both counters advance, so repeated failures of this call lead to the lost state too.
  EXPECT_EQ(TrackingData::_bodyTrackingLostFrameCount, 1);
}

TEST_F(TrackingSamplerTest, ControllerFeaturesAreReadForBothSides) {
  TrackingData::SetTrackingType(Type::Motion);
  // Value-initialised, so a feature not set below reads as 0 or false. The arrays are indexed by
  // the XrFeature value.
  std::array<XrFeatureValue, 7> left{}, right{};
  left[static_cast<int>(XrFeature::Primary2DAxisClick)].pressed = true;
  // Analogue features carry their value in x, buttons in pressed.
  left[static_cast<int>(XrFeature::Grip)].x = 0.75f;
  left[static_cast<int>(XrFeature::MenuButton)].pressed = true;
  right[static_cast<int>(XrFeature::SecondaryButton)].pressed = true;
  right[static_cast<int>(XrFeature::Trigger)].x = 0.3f;
  sim.pinnedFeatures = {left, right};
  const std::string text = sampleAndRecord(sampler);
  // One fragment covers names, order and values together, so reordering the members breaks the
  // test even if the values are right.
  EXPECT_NE(text.find("\"left\":{\"axisX\":0,\"axisY\":0,\"axisClick\":true,\"grip\":0.75,\"trigger\":0,"
                      "\"primaryButton\":false,\"secondaryButton\":false,\"menuButton\":true,"),
            std::string::npos)
      << text;
  // The float 0.3f has to be written as 0.3, not with the extra digits it shows when widened to
  // double.
  EXPECT_NE(text.find("\"right\":{\"axisX\":0,\"axisY\":0,\"axisClick\":false,\"grip\":0,\"trigger\":0.3,"
                      "\"primaryButton\":false,\"secondaryButton\":true,\"menuButton\":false,"),
            std::string::npos)
      << text;
}

TEST_F(TrackingSamplerTest, TheSimulatedHeadsetMovesWithItsClock) {
  TrackingData::SetTrackingType(Type::Motion);
  TrackingData::motionInfos = {{1, "T0001", 1}};
  const TrackingFrameCache& c = TrackingData::FrameCache;
  sampler.CollectData();
  // A copy is needed: c refers to the live cache, so without it the later values would be compared
  // with themselves.
  const TrackingFrameCache at0 = c;
  clockSeconds = 1.5;
  sampler.CollectData();
  EXPECT_NE(c.HeadPosition, at0.HeadPosition);
  EXPECT_NE(c.LeftControllerPosition, at0.LeftControllerPosition);
  EXPECT_NE(c.MotionPositions[0], at0.MotionPositions[0]);
  // Turning the clock back must give exactly the first poses again, which shows that they depend
  // on the time and not on the number of ticks.
  clockSeconds = 0.0;
  sampler.CollectData();
  EXPECT_EQ(c.HeadPosition, at0.HeadPosition);
  EXPECT_EQ(c.LeftControllerRotation, at0.LeftControllerRotation);
  EXPECT_EQ(c.MotionRotations[0], at0.MotionRotations[0]);
}

}  // namespace
