// The tracking record, byte for byte: the three records every receiver was written against, and the
// member rules around them.
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <limits>
#include <stdexcept>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/tracking/TrackingSceneFixture.h"

using namespace testing_support;
using Robot::TrackingData;
using Type = TrackingData::TrackingType;

namespace {

// Reads the reference text from the source tree, so the result does not depend on the directory
// the tests are started in.
std::string fixture(const std::string& name) {
  return readFile(std::filesystem::path(HC_SOURCE_DIR) / "tests/tracking/fixtures" / name);
}

// Takes the position first for readability; the vendor struct holds the orientation first.
hxr::Posef vendorPose(float x, float y, float z, hxr::Quatf q) { return {q, {x, y, z}}; }

// The application's frame mirrors z: a vendor rotation (0, 0, 0, -1) reads "0,0,0,1".
constexpr hxr::Quatf kVendorIdentity{0, 0, -0.0f, -1};

// Pins every input that would vary between runs, the clock, the display time and the active input
// device, so that a record can be compared as exact text. Each test sets the tracking type and the
// simulated data it needs, then samples and writes one record through sampler.
class TrackingRecordTest : public TrackingSceneFixture {
 protected:
  void SetUp() override {
    TrackingSceneFixture::SetUp();
    // The ticks are 100 ns units, so they stand for 1717400000123456800 ns. Doubles of this size
    // lie 256 apart, and the nearest is 32 lower.
    pinTimestampTicks(17174000001234568);  // 1717400000123456768 ns after the 256 ns rounding
    // Written multiplied by 1000, as 8123456789.0 in the records below.
    sim.pinnedDisplayTime = 8123456.789;
    sim.activeInput = hxr::ActiveInputDevice::ControllerActive;
  }

  // Sets up the state behind motion_record.txt: head, both controllers and two trackers. Several
  // tests share it, so a changed value here must be matched in that reference file.
  void pinMotionExample() {
    sim.pinnedHead = vendorPose(0.0125f, 1.6f, 0.25f, {0, 0.7071068f, -0.0f, -0.7071068f});
    sim.pinnedController[0] = SimulatedHeadset::ControllerPin{{-0.2f, 1.1f, 0.3f}, {0, 0, -0.0f, -1}};
    sim.pinnedController[1] = SimulatedHeadset::ControllerPin{{0.2f, 1.1f, 0.3f}, {0, 0, -0.0f, -1}};
    std::array<XrFeatureValue, 7> left{};
    left[static_cast<int>(XrFeature::Primary2DAxis)] = {0, 0.5f, false};
    left[static_cast<int>(XrFeature::Trigger)].x = 0.25f;
    std::array<XrFeatureValue, 7> right{};
    right[static_cast<int>(XrFeature::Primary2DAxis)] = {-0.125f, 0, false};
    right[static_cast<int>(XrFeature::Grip)].x = 1;
    right[static_cast<int>(XrFeature::PrimaryButton)].pressed = true;
    // Index 0 is the left hand and 1 the right, as for pinnedController.
    sim.pinnedFeatures = {left, right};
    sim.pinnedTrackerPoses["T0001"] = {-0.1, 0.05, -0.02, 0, 0, -0.0, -1};
    sim.pinnedTrackerPoses["T0002"] = {0.1, 0.05, -0.02, 0, 0, -0.0, -1};
    TrackingData::SetTrackingType(Type::Motion);
    TrackingData::motionInfos = {{1001, "T0001", 1}, {1002, "T0002", 0}};
    console->RobotType = "Adam_U";
    // Only T0001 gets a bone; T0002 is left unmapped.
    console->SelectMappingValue("T0001", "LeftFoot");
  }

  TrackingData sampler;
};

TEST_F(TrackingRecordTest, MotionRecordWithHeadAndControllersMatchesTheReferenceRecord) {
  pinMotionExample();
  EXPECT_EQ(sampleAndRecord(sampler, 1234), fixture("motion_record.txt"));
}

TEST_F(TrackingRecordTest, HandMemberWithOnlyTheRightHandSeenMatchesTheReference) {
  TrackingData::SetHandTrackingOn(true);
  sim.activeInput = hxr::ActiveInputDevice::HandTrackingActive;
  sim.hands[0].succeeds = false;
  sim.hands[1] = {true, 1, 26, 2, 1.0f};
  sim.pinnedHandJoints[1] = {vendorPose(0.1f, 1.2f, 0.3f, kVendorIdentity), vendorPose(0.11f, 1.21f, 0.31f, kVendorIdentity)};
  const std::string text = sampleAndRecord(sampler);
  const std::string member = fixture("hand_member.txt");
  // The text on both sides of the member is part of the search, so it also proves that nothing
  // stands between "appState" and "Hand", or between "Hand" and the timestamp.
  EXPECT_NE(text.find("\"RobotType\":\"\"}" + member + ",\"timeStampNs\":"), std::string::npos) << text;
}

TEST_F(TrackingRecordTest, BodyMemberWithTwoJointsMatchesTheReference) {
  TrackingData::SetTrackingType(Type::Body);
  sim.bodyRoleCount = 2;
  sim.pinnedBody = {{0, 0, 0.95, 0, 0, 0, 0, 1}, {0, -0.09, 0.9, 0.01, 0, 0, 0, 1}};
  const std::string text = sampleAndRecord(sampler);
  // Body mode also samples the head and controllers, so the member follows "Controller".
  const std::string member = fixture("body_member.txt");
  const auto at = text.find(member);
  ASSERT_NE(at, std::string::npos) << text;
  // 15 is the length of the text ,"timeStampNs": and so the member must be followed by it
  // directly.
  EXPECT_EQ(text.compare(at + member.size(), 15, ",\"timeStampNs\":"), 0) << text;
  EXPECT_LT(text.find("\"Controller\":"), at);
}

TEST_F(TrackingRecordTest, NothingSampledGivesTheBaseMembersOnly) {
  // The whole record is compared, so a Head, Controller, Hand or Body member that slipped in would
  // fail the test, as would a changed order.
  EXPECT_EQ(sampleAndRecord(sampler, 7),
            "{\"frameSeq\":7,\"predictTime\":8123456789.0,\"TrackerState\":\"accurate\","
            "\"RGBcamera_Extrinsics\":\"(0.03, -0.01, 0.00),(0.00000, 0.00000, 0.00000, 1.00000),"
            "(-0.03, -0.01, 0.00),(0.00000, 0.00000, 0.00000, 1.00000)\","
            "\"appState\":{\"focus\":true,\"TrackingType\":\"None\",\"RobotType\":\"\"},"
            "\"timeStampNs\":1717400000123456768,\"Input\":1}");
}

TEST_F(TrackingRecordTest, LeftHandAloneKeepsBothKeysInOrderWithTheRightNull) {
  TrackingData::SetHandTrackingOn(true);
  sim.activeInput = hxr::ActiveInputDevice::HandTrackingActive;
  // A hand whose read succeeds is written even with an active flag of 0; only the failed read
  // gives null.
  sim.hands[0] = {true, 0, 1, 1, 0.5f};
  sim.pinnedHandJoints[0] = {vendorPose(1, 2, 3, kVendorIdentity)};
  sim.hands[1].succeeds = false;
  EXPECT_NE(sampleAndRecord(sampler).find(",\"Hand\":{\"leftHand\":{\"isActive\":0,\"count\":1,\"scale\":0.5,"
                                          "\"HandJointLocations\":[{\"pos\":\"1,2,-3\",\"rot\":\"0,0,0,1\"}]},"
                                          "\"rightHand\":null}"),
            std::string::npos);
}

TEST_F(TrackingRecordTest, BodyWithZeroRolesIsAnEmptyJointArray) {
  TrackingData::SetTrackingType(Type::Body);
  sim.bodyRoleCount = 0;
  // Zero roles still give the member with an empty array; it is neither left out nor null.
  EXPECT_NE(sampleAndRecord(sampler).find(",\"Body\":{\"joints\":[]},\"timeStampNs\":"), std::string::npos);
}

TEST_F(TrackingRecordTest, PredictTimeKeepsTheDoubleRule) {
  // Each value is multiplied by 1000 before it is written: 0.0025 gives 2.5. Whole results keep
  // ".0", and 1.5e20 takes an exponent with a capital E and a plus sign.
  for (const auto& [displayTime, text] : std::initializer_list<std::pair<double, const char*>>{
           {0.0, "\"predictTime\":0.0,"},
           {1.5e17, "\"predictTime\":1.5E+20,"},
           {0.0025, "\"predictTime\":2.5,"},
           {-0.025, "\"predictTime\":-25.0,"},
       }) {
    sim.pinnedDisplayTime = displayTime;
    EXPECT_NE(sampleAndRecord(sampler).find(text), std::string::npos) << text;
  }
}

TEST_F(TrackingRecordTest, PoseComponentsUseTheRoundTripText) {
  TrackingData::SetTrackingType(Type::Motion);
  // The float after 0.1f reads back as 0.1f from 7 digits, so it takes 9; 1e-5 is scientific; a
  // negative zero is written as 0.
  const float nine = std::bit_cast<float>(0x3DCCCCCEu);  // the float after 0.1f
  // Mirroring negates z, so the rotation's 0 turns into a negative zero and the position's -0.0f
  // into a positive one; both must read "0".
  sim.pinnedHead = vendorPose(nine, 1e-5f, -0.0f, {0, 0, 0, -1});
  const std::string text = sampleAndRecord(sampler);
  EXPECT_NE(text.find("\"Head\":{\"pos\":\"0.100000009,1E-05,0\",\"rot\":\"0,0,0,1\"}"), std::string::npos) << text;
}

TEST_F(TrackingRecordTest, AnUnmappedTrackerHasAnEmptyBoneAndNullMappingIsWrittenAsNull) {
  pinMotionExample();
  console->SelectMappingValue("T0002", "Null");
  const std::string text = sampleAndRecord(sampler);
  // Here "Null" is an ordinary bone name and is written as a quoted string, not as the JSON null.
  EXPECT_NE(text.find("{\"bone\":\"Null\",\"sn\":\"T0002\""), std::string::npos);
  // With no mapping entries at all, both trackers are still written, each with an empty bone.
  console->MappingSN_Bone.clear();
  const std::string unmapped = sampleAndRecord(sampler);
  EXPECT_NE(unmapped.find("{\"bone\":\"\",\"sn\":\"T0001\""), std::string::npos);
  EXPECT_NE(unmapped.find("{\"bone\":\"\",\"sn\":\"T0002\""), std::string::npos);
}

TEST_F(TrackingRecordTest, SerialsAreEscapedAsJsonAndOrdinarySerialsAreUnchanged) {
  TrackingData::SetTrackingType(Type::Motion);
  const std::string hostile = std::string("T\"1\\x\n\x01") + "\xff" + "\xe2\x82\xac";
  TrackingData::motionInfos = {{1, "PC-0042_a", 1}, {2, hostile, 1}};
  // The mapping is keyed by the raw serial. Escaping applies to the written text only, so the
  // lookup must use the unescaped one.
  console->SelectMappingValue(hostile, "Left\"Hand");
  const std::string text = sampleAndRecord(sampler);
  EXPECT_NE(text.find("\"sn\":\"PC-0042_a\""), std::string::npos);
  // The quote, backslash, newline and control byte are escaped, the byte that is not UTF-8 becomes
  // the replacement character U+FFFD, and the valid euro sign passes through unchanged.
  EXPECT_NE(text.find("{\"bone\":\"Left\\\"Hand\",\"sn\":\"T\\\"1\\\\x\\n\\u0001\xEF\xBF\xBD\xe2\x82\xac\""),
            std::string::npos)
      << text;
}

TEST_F(TrackingRecordTest, TrackedFlagsExistForTheFirstEightTrackersOnly) {
  TrackingData::SetTrackingType(Type::Motion);
  sim.setTrackerCount(12);
  // All twelve get the same state 1, so a difference in the flags can only come from a tracker's
  // place in the list.
  for (const auto& d : sim.trackers) TrackingData::motionInfos.push_back({d.id, d.sn, 1});
  const std::string text = sampleAndRecord(sampler);
  // Two limits apply: trackers 11 and 12 are not written at all, while 9 and 10 are written but
  // flagged false.
  EXPECT_EQ(TrackingData::FrameCache.MotionJointCount, 10);
  for (int i = 1; i <= 12; ++i) {
    const std::string sn = fmt::format("\"sn\":\"T{:04}\"", i);
    const auto at = text.find(sn);
    if (i > 10) {
      EXPECT_EQ(at, std::string::npos) << sn;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << sn;
    const auto flag = text.find("\"isTracked\":", at);
    // 12 is the length of "isTracked": with its quotes and colon. Four characters are compared,
    // hence "fals" for false.
    EXPECT_EQ(text.compare(flag + 12, 4, i <= 8 ? "true" : "fals"), 0) << sn;
  }
}

TEST_F(TrackingRecordTest, TheRecordIgnoresTheDeviceNumberLanguage) {
  // Numbers never depend on the C or C++ locale; a comma-decimal locale, when installed, must not
  // change a byte.
  pinMotionExample();
  const std::string before = sampleAndRecord(sampler, 1234);
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string it returned.
  const std::string saved = previous ? previous : "C";
  bool switched = false;
  // Locale names differ between systems. A null result means that the name is not installed and
  // leaves the current locale as it was.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
    if (std::setlocale(LC_ALL, name)) {
      switched = true;
      break;
    }
  const std::string after = sampleAndRecord(sampler, 1234);
  // The locale belongs to the whole process, so it is put back before the comparisons and the
  // tests that follow.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(after, before);
  EXPECT_EQ(after, fixture("motion_record.txt"));
  if (!switched) GTEST_LOG_(INFO) << "no comma-decimal locale installed; checked under the C locale only";
}

TEST_F(TrackingRecordTest, FocusLossIsWrittenFalse) {
  sim.focus = false;
  EXPECT_NE(sampleAndRecord(sampler).find("\"appState\":{\"focus\":false,"), std::string::npos);
}

TEST_F(TrackingRecordTest, AMissingConsoleOrRigFailsTheRecordWithAnError) {
  // Sampling is done while the console is present, so the exception below comes from writing the
  // record.
  sampler.CollectData();
  Robot_Console* saved = Robot_Console::Ins;
  Robot_Console::Ins = nullptr;
  std::string text;
  EXPECT_THROW(sampler.WriteJsonDirect(text, 0), std::runtime_error);
  Robot_Console::Ins = saved;

  // The rig names body joints only: without it other records still complete.
  PreviewTracker* rigSaved = PreviewTracker::Ins;
  PreviewTracker::Ins = nullptr;
  text.clear();
  EXPECT_NO_THROW(sampler.WriteJsonDirect(text, 0));
  // Body mode needs the rig for its joint names, so the same missing rig that the previous record
  // tolerated now makes the write throw.
  TrackingData::SetTrackingType(Type::Body);
  sampler.CollectData();
  text.clear();
  EXPECT_THROW(sampler.WriteJsonDirect(text, 0), std::runtime_error);
  PreviewTracker::Ins = rigSaved;
}

TEST_F(TrackingRecordTest, ExtremeIntegersAreWrittenInFull) {
  // Nothing is sampled here; only the sequence number matters. The smallest 32-bit value has no
  // positive counterpart of the same type, so writing it by negating first would overflow.
  const std::string text = record(sampler, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(text.rfind("{\"frameSeq\":-2147483648,", 0), 0u) << text;
}

}  // namespace
