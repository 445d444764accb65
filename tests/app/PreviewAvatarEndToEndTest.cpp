// The application's preview avatar and tracking blocks through the operator console.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/LineRenderer.h"
#include "engine/Transform.h"
#include "platform/HeadsetBackend.h"
#include "platform/SimulatedHeadset.h"
#include "tests/app/AppSceneFixture.h"

using namespace testing_support;

namespace {

// Turns the body tracker, the markers and the tracking blocks on through the console and checks
// where objects in the scene end up. Positions are compared with each other or with their
// untouched values, not with fixed coordinates, so the test does not depend on the pose the
// simulation delivers. The steps build on one another within the single test.
class PreviewAvatarEndToEndThreaded : public AppSceneFixture {
 protected:
  // World position, so objects under different parents can be compared. The path must name an
  // existing object.
  engine::Vector3 at(const std::string& path) { return scene().find(path)->transform().position(); }
};

constexpr const char* kLeftHand = "PreviewTracker/Avatar/Hips/Spine/Chest/LeftShoulder/LeftUpperArm/LeftLowerArm/LeftHand";

TEST_F(PreviewAvatarEndToEndThreaded, TheAvatarReachesForItsTargetsAndTheBlocksShowTheVendorsTracking) {
  start();
  // Taken before the tracker is switched on, as the baseline for the hand's approach.
  const float before = engine::Vector3::distance(at(kLeftHand), at("PreviewTracker/BodyIK/Hand_Left"));
  console("press Canvas/Console/BodyTracker");
  console("press Canvas/Console/BoneVirtualOpen");  // the markers, with the lines between them
  frames(10);
  const engine::Vector3 target = at("PreviewTracker/BodyIK/Hand_Left");
  EXPECT_NE(target, engine::Vector3::zero()) << "the body sample reached the avatar's targets";
  // The hand only has to come closer than before, not touch its target, whereas the hips must
  // match the pelvis exactly.
  EXPECT_LT(engine::Vector3::distance(at(kLeftHand), target), before);
  EXPECT_EQ(at("PreviewTracker/Avatar/Hips"), at("PreviewTracker/BodyIK/Pelvis"));

  // The line from the pelvis marker to spine-01 joins the two markers.
  const auto* line = scene().find("PreviewTracker/Trackers/Lines/Line0-3")->getComponent<engine::LineRenderer>();
  ASSERT_NE(line, nullptr);
  // Point 0 belongs to the first joint in the line's name and point 1 to the second.
  EXPECT_EQ(line->getPosition(0), at("PreviewTracker/Trackers/BodyModel/Body/Joint0"));
  EXPECT_EQ(line->getPosition(1), at("PreviewTracker/Trackers/BodyModel/Body/Joint3"));

  const std::string shown = console("show preview");
  EXPECT_NE(shown.find("PreviewTracker/BodyIK/Hand_Left at ("), std::string::npos) << shown;
  EXPECT_NE(shown.find("line Line0-3 ("), std::string::npos) << shown;
  EXPECT_NE(shown.find("TrackingBlocks/Skeleton/HEAD at ("), std::string::npos) << shown;
  // Hidden blocks are still listed, with a mark.
  EXPECT_NE(shown.find("(hidden)"), std::string::npos) << "the blocks are off";

  console("set Canvas/TrackingBlocks/Show on");
  frames(3);
  engine::SceneObject* head = scene().find("TrackingBlocks/Skeleton/HEAD");
  EXPECT_TRUE(head->activeInHierarchy());
  EXPECT_NE(head->transform().localPosition(), engine::Vector3::zero()) << "posed from the body data";
  EXPECT_TRUE(scene().find("TrackingBlocks/ObjectTrackers")->activeInHierarchy());
  // A scale of one would mean the tracker block had not been sized.
  EXPECT_NE(scene().find("TrackingBlocks/ObjectTrackers/Tracker0")->transform().localScale(), engine::Vector3::one());
  console("set Canvas/TrackingBlocks/Show off");
  frames(1);
  EXPECT_FALSE(head->activeInHierarchy());
}

}  // namespace
