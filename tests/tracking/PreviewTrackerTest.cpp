// The preview rig mirrors the frame cache onto its markers once per frame, and the avatar's targets
// follow the body markers relative to the pelvis.
#include <gtest/gtest.h>

#include <string>

#include "tests/tracking/ConsoleSceneFixture.h"

using namespace console_testing;
using engine::LogType;
using engine::Quaternion;
using engine::Vector3;
using Robot::TrackingData;

namespace {

// Compares each component with an absolute tolerance of 1e-5, so float arithmetic such as 1.0f + f
// / 10.0f need not match bit for bit. The text in what names the marker, since a failure is
// reported at a line of this helper, which is the same for every caller.
void expectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// Judges two rotations by the angle between them instead of by their components. The bound is
// below the one degree that sampleBody puts between neighbouring joints, so a marker that shows
// its neighbour's rotation still fails.
void expectSameRotation(const Quaternion& actual, const Quaternion& expected, const std::string& what) {
  EXPECT_LT(Quaternion::angleBetween(actual, expected), 0.01f) << what;
}

Quaternion yaw(float degrees) { return Quaternion::fromAngleAxis(degrees, Vector3::up()); }

class PreviewTrackerTest : public ConsoleSceneFixture {
 protected:
  // A reference to the static cache, so what a test writes here is what the rig reads in its next
  // frame. A valid flag stays set across frames until the test clears it.
  TrackingFrameCache& cache() { return TrackingData::FrameCache; }
  engine::Transform& node(const std::string& path) { return at(path).transform(); }
  engine::Transform& bodyMarker(int i) { return node("PreviewTracker/Trackers/BodyModel/Body/Joint" + std::to_string(i)); }
  engine::Transform& target(const std::string& name) { return node("PreviewTracker/BodyIK/" + name); }

  // A body sample with joint i at (i, 1 + i/10, -i) and a turn of i degrees.
  void sampleBody(int count, float offset = 0.0f) {
    // All 24 entries are written whatever the count is. With a count of 20 the entries 20 to 23
    // hold new poses that must not reach the markers, and a rig that ignored the count would be
    // noticed.
    cache().BodyValid = true;
    cache().BodyJointCount = count;
    for (int i = 0; i < 24; ++i) {
      const float f = static_cast<float>(i) + offset;
      // Joint 15 without an offset lands at (15, 2.5, -15); with an offset of 100 joint 0 lands at
      // (100, 11, -100). Each joint has a pose of its own, so a mix-up of indices shows.
      cache().BodyPositions[static_cast<std::size_t>(i)] = {f, 1.0f + f / 10.0f, -f};
      cache().BodyRotations[static_cast<std::size_t>(i)] = yaw(f);
    }
  }
};

TEST_F(PreviewTrackerTest, EveryValidGroupIsMirroredAsWorldPoses) {
  build();
  frames(1);
  // The two sizes are fatal checks because the loops below address joints by index up to these
  // counts.
  ASSERT_EQ(rig->bodyObj.size(), 24u);
  ASSERT_EQ(rig->handObj_left.size(), 26u);

  cache().HeadValid = true;
  cache().HeadPosition = {0.1f, 1.6f, -0.2f};
  cache().HeadRotation = yaw(30);
  sampleBody(24);
  cache().LeftHandValid = true;
  cache().LeftHandJointCount = 26;
  cache().RightHandValid = true;
  cache().RightHandJointCount = 26;
  // The hands differ in the sign of x and in the direction of the turn, so swapped sides would
  // fail. Joint 25 ends at z = 0.25, and joint 7 of the right hand is turned by -7 degrees.
  for (std::size_t i = 0; i < 26; ++i) {
    cache().LeftHandPositions[i] = {-0.2f, 1.0f, static_cast<float>(i) / 100.0f};
    cache().LeftHandRotations[i] = yaw(static_cast<float>(i));
    cache().RightHandPositions[i] = {0.2f, 1.0f, static_cast<float>(i) / 100.0f};
    cache().RightHandRotations[i] = yaw(-static_cast<float>(i));
  }
  cache().MotionValid = true;
  cache().MotionJointCount = 2;
  // The sample lists T0002 before T0001, the reverse of the rig's Tracker0 and Tracker1. In the
  // same order a plain copy by index would pass as well.
  cache().MotionSNs[0] = "T0002";
  cache().MotionPositions[0] = {1, 2, 3};
  cache().MotionRotations[0] = yaw(45);
  cache().MotionSNs[1] = "T0001";
  cache().MotionPositions[1] = {4, 5, 6};
  cache().MotionRotations[1] = yaw(-45);
  cache().ControllerValid = true;
  cache().LeftControllerPosition = {-0.3f, 1.1f, 0.4f};
  cache().LeftControllerRotation = yaw(10);
  cache().RightControllerPosition = {0.3f, 1.1f, 0.4f};
  cache().RightControllerRotation = yaw(-10);
  frames(1);

  expectNear(node("PreviewTracker/Trackers/Head").position(), {0.1f, 1.6f, -0.2f}, "head");
  expectSameRotation(node("PreviewTracker/Trackers/Head").rotation(), yaw(30), "head");
  for (int i = 0; i < 24; ++i) {
    const float f = static_cast<float>(i);
    expectNear(bodyMarker(i).position(), {f, 1.0f + f / 10.0f, -f}, "body " + std::to_string(i));
    expectSameRotation(bodyMarker(i).rotation(), yaw(f), "body " + std::to_string(i));
  }
  expectNear(node("PreviewTracker/Trackers/LeftHand/Joint25").position(), {-0.2f, 1.0f, 0.25f}, "left hand");
  expectSameRotation(node("PreviewTracker/Trackers/RightHand/Joint7").rotation(), yaw(-7), "right hand");
  // Trackers are matched by serial, not by position in the sample.
  expectNear(node("PreviewTracker/Trackers/MotionModel/Tracker1").position(), {1, 2, 3}, "T0002");
  expectNear(node("PreviewTracker/Trackers/MotionModel/Tracker0").position(), {4, 5, 6}, "T0001");
  expectNear(node("PreviewTracker/Trackers/MotionModel/Tracker2").position(), {0, 0, 0}, "T0003 was not sampled");
  // The controller models add a quarter turn about their own x axis.
  const Quaternion turn = Quaternion::fromAngleAxis(-90, Vector3::right());
  expectNear(node("PreviewTracker/Trackers/LeftController").position(), {-0.3f, 1.1f, 0.4f}, "left controller");
  // The order of the product matters: with the quarter turn on the right it acts in the
  // controller's own frame. The two orders agree only for a yaw of zero, hence the 10 and -10
  // degrees.
  expectSameRotation(node("PreviewTracker/Trackers/LeftController").rotation(), yaw(10) * turn, "left controller");
  expectSameRotation(node("PreviewTracker/Trackers/RightController").rotation(), yaw(-10) * turn, "right controller");
  // The body camera follows the pelvis over the floor at its own height.
  expectNear(node("PreviewTracker/BodyCamera").position(), {0.0f, 1.2f, 0.0f}, "camera at pelvis 0");

  // The rig never hides anything itself: the markers stay hidden until the console shows them.
  EXPECT_FALSE(shown("PreviewTracker/Trackers"));
}

TEST_F(PreviewTrackerTest, AShortBodySampleLeavesTheRestAndTheAvatarFollowsAll24Markers) {
  build();
  frames(1);
  // The full sample comes first to give markers 20 to 23 a known pose that the short sample must
  // then leave alone.
  sampleBody(24);
  frames(1);
  sampleBody(20, 100.0f);
  frames(1);
  // The tolerance is wider here because neighbouring floats just above 100 are already about
  // 7.6e-6 apart.
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(bodyMarker(i).position().x, 100.0f + static_cast<float>(i), 1e-4f) << i;
  for (int i = 20; i < 24; ++i) EXPECT_NEAR(bodyMarker(i).position().x, static_cast<float>(i), 1e-4f) << i;
  // "Hand_Right" follows marker 23, which kept the first sample; the pelvis moved to x = 100.
  expectNear(target("Hand_Right").position(), {23.0f - 100.0f, 1.0f + 2.3f, -23.0f + 100.0f}, "Hand_Right");
  // The pelvis less itself is zero in x and z, while its height stays as sampled: 1 + 100 / 10 =
  // 11.
  expectNear(target("Pelvis").position(), {0.0f, 11.0f, 0.0f}, "Pelvis");
  expectNear(node("PreviewTracker/BodyCamera").position(), {100.0f, 1.2f, -100.0f}, "camera");
}

TEST_F(PreviewTrackerTest, BodyTargetsKeepTheirHeightButStandOverTheOrigin) {
  build();
  frames(1);
  sampleBody(24);
  // These writes must follow sampleBody, which would overwrite them. The pelvis has different x
  // and z values, so exchanged axes show: the left hand ends at (1.3 - 1, 1.1, 2.4 - 2) = (0.3,
  // 1.1, 0.4).
  cache().BodyPositions[0] = {1.0f, 0.9f, 2.0f};
  cache().BodyPositions[22] = {1.3f, 1.1f, 2.4f};
  cache().BodyRotations[22] = yaw(33);
  // A second target of the same name follows too.
  engine::SceneObject& second = scene().create("SecondLeftHand", &at("PreviewTracker/BodyIK"));
  ik->boneMappings.push_back({"Hand_Left", engine::Ref<engine::SceneObject>(&second)});
  // A mapping without its joint is passed over.
  ik->boneMappings.push_back({"Head", nullptr});
  frames(1);

  // The pelvis position is kept whole, height included, although only its x and z are taken off
  // the targets.
  expectNear(ik->tempPosVec3, {1.0f, 0.9f, 2.0f}, "pelvis taken");
  expectNear(target("Hand_Left").position(), {0.3f, 1.1f, 0.4f}, "Hand_Left");
  expectSameRotation(target("Hand_Left").rotation(), yaw(33), "Hand_Left");
  expectNear(second.transform().position(), {0.3f, 1.1f, 0.4f}, "second Hand_Left");
  expectNear(target("Pelvis").position(), {0.0f, 0.9f, 0.0f}, "Pelvis");
  // Each target follows its own joint: head 15, spine 6, elbows 18 and 19, feet 10 and 11, knees 4 and 5.
  const std::pair<const char*, int> joints[] = {{"Head", 15},      {"Spine", 6},      {"Elbow_Left", 18},
                                                {"Elbow_Right", 19}, {"Hand_Right", 23}, {"Foot_Left", 10},
                                                {"Foot_Right", 11},  {"Knee_Left", 4},   {"Knee_Right", 5}};
  // These joints keep the pose from sampleBody, so only the pelvis offset changes: Head goes from
  // (15, 2.5, -15) to (14, 2.5, -17). Its check also shows that the null mapping of the same name
  // does not displace the scene's own target.
  for (const auto& [name, joint] : joints) {
    const float f = static_cast<float>(joint);
    expectNear(target(name).position(), {f - 1.0f, 1.0f + f / 10.0f, -f - 2.0f}, name);
    expectSameRotation(target(name).rotation(), yaw(f), name);
  }
}

TEST_F(PreviewTrackerTest, AnUnknownSerialMovesNothingAndOnlyTheFirstOfTwoEntriesMoves) {
  ConsoleSceneOptions options;
  // Tracker0 and Tracker1 share a serial here, so the sample for T0001 has two candidates, and the
  // later one must stay at the origin.
  options.markerSerials = {"T0001", "T0001", "T0003"};
  build(options);
  frames(1);
  cache().MotionValid = true;
  cache().MotionJointCount = 2;
  // The unknown serial comes first in the sample, so the test also shows that it does not end the
  // search for the entries after it.
  cache().MotionSNs[0] = "T0009";
  cache().MotionPositions[0] = {9, 9, 9};
  cache().MotionSNs[1] = "T0001";
  cache().MotionPositions[1] = {1, 1, 1};
  frames(1);
  expectNear(node("PreviewTracker/Trackers/MotionModel/Tracker0").position(), {1, 1, 1}, "first T0001 entry");
  expectNear(node("PreviewTracker/Trackers/MotionModel/Tracker1").position(), {0, 0, 0}, "second T0001 entry");
  expectNear(node("PreviewTracker/Trackers/MotionModel/Tracker2").position(), {0, 0, 0}, "T0003");
}

TEST_F(PreviewTrackerTest, GroupsThatAreNotValidKeepTheirMarkersWhereTheyWere) {
  build();
  frames(1);
  cache().HeadValid = true;
  cache().HeadPosition = {0, 1.5f, 0};
  cache().ControllerValid = true;
  cache().LeftControllerPosition = {-1, 1, 0};
  cache().LeftControllerRotation = Quaternion::identity();
  frames(1);

  // The pose changes together with the cleared flag; with an unchanged pose, a rig that copied it
  // regardless would pass. The head flag is still set from before, which shows that each group is
  // judged by its own flag.
  cache().ControllerValid = false;
  cache().LeftControllerPosition = {-5, 5, 5};
  cache().HeadPosition = {0, 1.7f, 0};
  frames(1);
  expectNear(node("PreviewTracker/Trackers/Head").position(), {0, 1.7f, 0}, "head still follows");
  expectNear(node("PreviewTracker/Trackers/LeftController").position(), {-1, 1, 0}, "controller stays");

  cache().HeadValid = false;
  cache().HeadPosition = {3, 3, 3};
  frames(1);
  expectNear(node("PreviewTracker/Trackers/Head").position(), {0, 1.7f, 0}, "head stays");
}

TEST_F(PreviewTrackerTest, TheRigShowsTheSamplerOutputOfTheSameFrame) {
  build();
  // The button switches the tracking type to Body, which the sampler needs to be in before it
  // collects.
  press("Canvas/Console/BodyTracker");
  Robot::TrackingData sampler;
  clockSeconds = 3.0;
  // The sampler has to run before the frame, because the rig copies whatever the cache holds at
  // that time. The expected poses are read back from the cache, so the test checks agreement and
  // does not fix the sampler's values.
  sampler.CollectData();
  frames(1);
  ASSERT_TRUE(cache().BodyValid);
  for (int i = 0; i < 24; ++i) expectNear(bodyMarker(i).position(), cache().BodyPositions[static_cast<std::size_t>(i)], std::to_string(i));
  expectNear(node("PreviewTracker/Trackers/Head").position(), cache().HeadPosition, "head");
}

TEST_F(PreviewTrackerTest, AShortBodyMarkerListIsLoggedOnceAndTheTargetsItReachesStillFollow) {
  ConsoleSceneOptions options;
  options.bodyMarkers = 20;
  build(options);
  frames(1);
  sampleBody(24);
  // Three frames run with the same short list, so a warning given in every frame would be counted
  // three times.
  frames(3);
  int warnings = 0;
  for (const auto& m : logged())
    if (m.type == LogType::Warning && m.text.find("[CCDIKtoBone] SetBodyRotation got 20 markers, 24 needed") != std::string::npos)
      ++warnings;
  EXPECT_EQ(warnings, 1);
  // Marker 0 is at (0, 1, 0), so the pelvis takes nothing off x and z and the target stands
  // exactly where marker 15 does.
  expectNear(target("Head").position(), {15.0f, 2.5f, -15.0f}, "Head follows marker 15");
  expectNear(target("Hand_Left").position(), {0, 0, 0}, "Hand_Left has no marker 22");
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(bodyMarker(i).position().x, static_cast<float>(i), 1e-5f) << i;
}

TEST_F(PreviewTrackerTest, TheOfferedCopiesSetWorldPosesAndLogShortLists) {
  build();
  frames(1);
  engine::SceneObject& targets = scene().create("Targets");
  // Creates a new object under Targets on each call and returns a mapping to it, so the name
  // serves both to choose the marker and to find the target again.
  auto mapping = [&](const char* name) {
    return CCDIKtoBone::BoneMapping{name, engine::Ref<engine::SceneObject>(&scene().create(name, &targets))};
  };
  ik->HandMappings_Left = {mapping("Index_tip"), mapping("Little_tip")};
  ik->motionMappings = {mapping("1"), mapping("3")};
  ik->headMapping = mapping("HeadTarget");

  // Markers 0..25 at x = index.
  CCDIKtoBone::NodeList markers;
  for (int i = 0; i < 26; ++i) {
    engine::SceneObject& m = scene().create("M" + std::to_string(i));
    m.transform().setPositionAndRotation({static_cast<float>(i), 2.0f, 0.0f}, yaw(static_cast<float>(i)));
    markers.emplace_back(&m);
  }
  ik->SetHandRotation_Left(markers);
  // The mapping's name picks the marker: Index_tip reads index 10 and Little_tip index 25, the
  // last of 26. The poses are copied as they are, with no pelvis offset.
  expectNear(targets.transform().find("Index_tip")->position(), {10, 2, 0}, "Index_tip");
  expectNear(targets.transform().find("Little_tip")->position(), {25, 2, 0}, "Little_tip");
  ik->SetMotionRotation(markers);
  // Motion names count from one while the list counts from zero, so "1" reads marker 0 and "3"
  // reads marker 2. This is why a list of three is needed.
  expectNear(targets.transform().find("1")->position(), {0, 2, 0}, "1");
  expectNear(targets.transform().find("3")->position(), {2, 2, 0}, "3");
  ik->SetHeadRotation(markers[7]);
  expectNear(targets.transform().find("HeadTarget")->position(), {7, 2, 0}, "head");

  // A list that is too short copies what it reaches and is logged.
  markers.resize(12);
  clearLog();
  ik->SetHandRotation_Right(markers);
  // Only markers 0 and 1 are passed, so mapping "3" finds no marker and its target stays at x = 2
  // from the earlier call.
  ik->SetMotionRotation(CCDIKtoBone::NodeList(markers.begin(), markers.begin() + 2));
  EXPECT_TRUE(loggedContains("[CCDIKtoBone] SetHandRotation_Right got 12 markers, 26 needed", LogType::Warning));
  EXPECT_TRUE(loggedContains("[CCDIKtoBone] SetMotionRotation got 2 markers, 3 needed", LogType::Warning));
  expectNear(targets.transform().find("3")->position(), {2, 2, 0}, "3 keeps its pose");
}

}  // namespace
