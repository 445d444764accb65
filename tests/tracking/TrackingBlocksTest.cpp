// The body and object tracking blocks on the simulated headset: the skeleton mapped by role names
// and posed from the body data, the tracker markers placed from the tracker list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Transform.h"
#include "platform/BodyTrackerRole.h"
#include "platform/HeadsetBackend.h"
#include "platform/SimulatedHeadset.h"
#include "tests/support/EngineFixture.h"
#include "tracking/HXR_BodyTrackingBlock.h"
#include "tracking/ObjectTrackingBlock.h"

using namespace engine;

namespace {

// Runs each test with a simulated headset as the installed backend, so that body data, tracker
// poses and failures are set through fields of sim and the blocks' calls are counted there. The
// tests build a small scene, advance it with frames() and then read the transforms. A skeleton or
// marker root starts inactive, which makes its activation by the block visible.
class TrackingBlocksTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The backend is process-wide, so the one installed before is kept and put back in TearDown.
    previous_ = HeadsetBackend::install(&sim);
    HeadsetBackend::attachToFrameLoop(eng());
  }
  void TearDown() override {
    // The base teardown runs while sim is still the installed backend; anything it shuts down then
    // reaches sim and not the previous backend.
    EngineFixture::TearDown();
    HeadsetBackend::install(previous_);
  }

  // A skeleton root holding the named joints, each with a "Cube" child, then the block.
  HXR_BodyTrackingBlock& bodyBlock(const std::vector<std::string>& names, bool showCube = true) {
    skeleton = &scene().create("Skeleton");
    skeleton->setActive(false);
    SceneObject* parent = skeleton;
    for (const std::string& name : names) {
      SceneObject& joint = scene().create(name, parent);
      scene().create("Cube", &joint);
      parent = &joint;  // a chain, so that breadth-first order is visible
    }
    SceneObject& holder = scene().create("BodyTracking");
    auto& block = holder.addComponent<HXR_BodyTrackingBlock>();
    block.skeletonJoints = skeleton;
    block.showCube = showCube;
    // Expected back as the skeleton root's local position (0, 0, 1.5).
    block.zDistance = 1.5f;
    return block;
  }

  SimulatedHeadset sim;
  SceneObject* skeleton = nullptr;

 private:
  HeadsetBackend* previous_ = nullptr;
};

TEST(BodyTrackerRoleNames, TheTwentyFourRolesInBodyJointOrder) {
  EXPECT_EQ(hxr::BodyTrackerRoleNamed("Pelvis"), hxr::BodyTrackerRole::Pelvis);
  EXPECT_EQ(hxr::BodyTrackerRoleNamed("HEAD"), hxr::BodyTrackerRole::HEAD);
  // The number is also the index into the body data and into boneMapping. The skeleton test below
  // pins entry 15 and expects HEAD to move, so a renumbered role would pose the wrong joint.
  EXPECT_EQ(static_cast<int>(*hxr::BodyTrackerRoleNamed("HEAD")), 15);
  EXPECT_EQ(static_cast<int>(*hxr::BodyTrackerRoleNamed("LEFT_ELBOW")), 18);
  EXPECT_EQ(static_cast<int>(*hxr::BodyTrackerRoleNamed("RIGHT_HAND")), 23);
  EXPECT_EQ(static_cast<int>(*hxr::BodyTrackerRoleNamed("SPINE3")), 9);
  // Matching is exact and case-sensitive: "pelvis" fails where "Pelvis" succeeds, and "Spine"
  // without its digit is no role.
  for (const char* other : {"Spine", "pelvis", "head", "Cube", ""}) EXPECT_FALSE(hxr::BodyTrackerRoleNamed(other)) << other;
}

TEST_F(TrackingBlocksTest, TheSkeletonIsMappedByRoleNamesStartedAndPosedEveryFrame) {
  HXR_BodyTrackingBlock& block = bodyBlock({"Pelvis", "Spine", "HEAD", "LEFT_HAND"}, false);
  hxr::BodyTrackerTransPose head;
  head.PosX = 0.25;
  head.PosY = 1.75;
  head.PosZ = -0.5;
  // A unit quaternion (0.25 + 0.75 = 1), a turn of 60 degrees about y.
  head.RotQy = 0.5;
  head.RotQw = 0.8660254037844386;
  sim.pinnedBody.resize(24);
  sim.pinnedBody[15] = head;
  frames(1);

  EXPECT_EQ(skeleton->transform().localPosition(), (Vector3{0, 0, 1.5f}));
  EXPECT_TRUE(skeleton->activeSelf());
  EXPECT_EQ(block.boneMapping[0].get(), &skeleton->transform().find("Pelvis")->object());
  EXPECT_EQ(block.boneMapping[15].get()->name(), "HEAD");
  EXPECT_EQ(block.boneMapping[22].get()->name(), "LEFT_HAND");
  // No joint carries the name of role 1, so its entry stays empty instead of shifting the later
  // ones.
  EXPECT_FALSE(block.boneMapping[1]);
  // Breadth-first: the root, then each level; every cube and the unknown name are reported.
  EXPECT_EQ(loggedTexts(LogType::Warning),
            (std::vector<std::string>{"Skeleton was not found.", "Cube was not found.", "Spine was not found.",
                                      "Cube was not found.", "Cube was not found.", "Cube was not found."}));
  EXPECT_FALSE(block.boneMapping[15]->transform().find("Cube")->object().activeSelf());
  EXPECT_TRUE(skeleton->transform().find("Pelvis/Spine/Cube")->object().activeSelf()) << "only mapped joints' cubes";
  EXPECT_EQ(sim.callCount("StartBodyTracking"), 1);
  EXPECT_EQ(sim.callCount("CheckMotionTrackerNumber"), 1);
  EXPECT_EQ(sim.callCount("StartMotionTrackerCalibApp"), 0);

  frames(1);
  const Transform& h = block.boneMapping[15]->transform();
  // The z sign is kept here, unlike the tracker markers below, whose z is negated.
  EXPECT_EQ(h.localPosition(), (Vector3{0.25f, 1.75f, -0.5f})) << "the local pose as the vendor gives it";
  EXPECT_EQ(h.localRotation(), (Quaternion{0, 0.5f, 0, static_cast<float>(0.8660254037844386)}));

  // A state that is not valid, or data that fail, leave the skeleton where it is.
  sim.pinnedBody[15].PosX = 9;
  // PosX is now 9, so a frame that wrongly applied the data would show. One check after both
  // frames is enough: x would have left 0.25 in either.
  sim.bodyStatus.stateCode = hxr::BT_LIMITED;
  frames(1);
  sim.bodyStatus.stateCode = hxr::BT_VALID;
  sim.bodyDataResult = 3;
  frames(1);
  EXPECT_EQ(h.localPosition().x, 0.25f);
  // A short role array poses only the joints it carries.
  sim.bodyDataResult = 0;
  // Ten roles cover indices 0 to 9. HEAD at 15 lies beyond them and keeps 0.25, although its
  // pinned entry already holds 9; with 24 roles it moves.
  sim.bodyRoleCount = 10;
  frames(1);
  EXPECT_EQ(h.localPosition().x, 0.25f);
  sim.bodyRoleCount = 24;
  frames(1);
  EXPECT_EQ(h.localPosition().x, 9.0f);

  scene().destroy(block.object());
  frames(1);
  EXPECT_FALSE(sim.bodyTrackingRunning());
}

TEST_F(TrackingBlocksTest, UnsupportedBodyTrackingStartsNothingAndAnInvalidStateOpensTheCalibration) {
  sim.bodyTrackingSupportedFlag = false;
  HXR_BodyTrackingBlock& block = bodyBlock({"Pelvis"});
  frames(3);
  EXPECT_EQ(sim.callCount("StartBodyTracking"), 0);
  EXPECT_EQ(sim.callCount("StartMotionTrackerCalibApp"), 0);
  EXPECT_FALSE(skeleton->activeSelf());
  EXPECT_TRUE(block.updateBT);
  // The joints are mapped even without support; only the posing and the activation are left out.
  EXPECT_EQ(block.boneMapping[0]->transform().localPosition(), Vector3::zero());
  // The first block goes before support is switched on, so that the calibration call counted below
  // comes from the second one alone.
  scene().destroy(block.object());
  frames(1);

  sim.bodyTrackingSupportedFlag = true;
  sim.bodyStatus.stateCode = hxr::BT_INVALID;
  // This builds a second skeleton and points the skeleton member at it, so the last check reads
  // the new root.
  bodyBlock({"Pelvis"});
  frames(1);
  EXPECT_EQ(sim.callCount("StartMotionTrackerCalibApp"), 1);
  EXPECT_TRUE(skeleton->activeSelf());
}

TEST_F(TrackingBlocksTest, MarkersFollowTheTrackersOfTheLastListAtATenthOfTheirSize) {
  sim.setTrackerCount(3);
  hxr::TrackerPose seven{1, 2, 3, 0, 0, 0.6, 0.8};
  hxr::TrackerPose nine{-1, 0.5, 2, 0, 1, 0, 0};
  sim.pinnedTrackerPoses["T0001"] = seven;
  sim.pinnedTrackerPoses["T0003"] = nine;
  // Holds back the simulated answer to the tracker request, so the test decides when a list
  // arrives and what it carries.
  sim.completeTrackerRequests = false;
  SceneObject& markers = scene().create("Markers");
  markers.setActive(false);
  for (int i = 0; i < 2; ++i) scene().create("Marker" + std::to_string(i), &markers);
  SceneObject& holder = scene().create("ObjectTracking");
  auto& block = holder.addComponent<ObjectTrackingBlock>();
  block.objectTrackers = &markers;
  frames(1);
  EXPECT_TRUE(markers.activeSelf());
  EXPECT_TRUE(block.trackerIds.empty());
  frames(1);
  EXPECT_EQ(markers.transform().child(0)->localScale(), Vector3::one()) << "nothing moves before the first list";

  // Count 3 with two ids: only the ids carried; three ids for two markers: two are shown.
  sim.raiseRequestComplete(3, {1001, 1003});
  frames(2);
  EXPECT_EQ(block.trackerIds, (std::vector<std::int64_t>{1001, 1003}));
  const Transform& m0 = *markers.transform().child(0);
  const Transform& m1 = *markers.transform().child(1);
  // Position z changes sign, and of the rotation z and w do: (0, 0, 0.6, 0.8) becomes (0, 0, -0.6,
  // -0.8).
  EXPECT_EQ(m0.localPosition(), (Vector3{1, 2, -3}));
  EXPECT_EQ(m0.localRotation(), (Quaternion{0, 0, -0.6f, -0.8f}));
  EXPECT_EQ(m0.localScale(), (Vector3{0.1f, 0.1f, 0.1f}));
  EXPECT_EQ(m1.localPosition(), (Vector3{-1, 0.5f, -2}));
  // Markers are paired with ids by place in the list: marker 0 now follows 1003, marker 1 follows
  // 1001, and 1002 has no marker.
  sim.raiseRequestComplete(3, {1003, 1001, 1002});
  frames(2);
  EXPECT_EQ(m0.localPosition(), (Vector3{-1, 0.5f, -2}));

  // A tracker that cannot be located keeps its marker's last pose.
  sim.setTrackerConnectState(1001, 0);
  // The poses are swapped so that a stale marker can be told from a moving one. Marker 0 follows
  // 1003 to its new place; marker 1 would go to (-1, 0.5, -2) if the disconnected 1001 were still
  // read.
  sim.pinnedTrackerPoses["T0001"] = nine;
  sim.pinnedTrackerPoses["T0003"] = seven;
  frames(2);
  EXPECT_EQ(m0.localPosition(), (Vector3{1, 2, -3}));
  EXPECT_EQ(m1.localPosition(), (Vector3{1, 2, -3})) << "where tracker 1001 was last located";

  scene().destroy(holder);
  frames(1);
  // The action is static and outlives the block, so a listener left behind would be called for a
  // destroyed component.
  EXPECT_EQ(HXR_MotionTracking::RequestMotionTrackerCompleteAction.listenerCount(), 0u);
}

}  // namespace
