// The preview avatar's helpers: limits applied after each full-body solve only, the arm's two CCD
// chains with their re-enable sequence, the bone copies, the eye's gaze and the joint lines.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/LineRenderer.h"
#include "engine/Transform.h"
#include "platform/HeadsetBackend.h"
#include "platform/SimulatedHeadset.h"
#include "tests/support/EngineFixture.h"
#include "tracking/ApplyLimitsAfterBodyIK.h"
#include "tracking/DualChainIKController.h"
#include "tracking/EyeRotationSetter.h"
#include "tracking/LineConnector.h"
#include "tracking/SyncTransform.h"

using namespace engine;

namespace {

// Each test gets its own simulated headset, installed as the backend for the whole life of the
// scene. Tests steer it through the protected sim member.
class AvatarIKHelpersTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // install returns the backend that was active before, which TearDown needs to put back.
    previous_ = HeadsetBackend::install(&sim);
  }
  void TearDown() override {
    // The base tears down first, while sim is still installed. The previous backend returns before
    // sim is destroyed with the fixture, so no pointer to a dead object stays installed.
    EngineFixture::TearDown();
    HeadsetBackend::install(previous_);
  }
  SimulatedHeadset sim;

 private:
  HeadsetBackend* previous_ = nullptr;
};

// The limits are chained parent to child under the rig, and their apply counts are compared with
// the solver's solve count to show that only a solve triggers them.
TEST_F(AvatarIKHelpersTest, LimitsUnderTheRootAreAppliedAfterEachFullBodySolveAndNeverOnTheirOwn) {
  SceneObject& avatar = scene().create("Avatar");
  auto& solver = avatar.addComponent<ik::FullBodySolver>();
  SceneObject& rig = scene().create("Rig", &avatar);
  std::vector<ik::AngleLimit*> limits;
  SceneObject* parent = &rig;
  for (int i = 0; i < 5; ++i) {
    SceneObject& bone = scene().create("Bone" + std::to_string(i), parent);
    if (i == 3) bone.setActive(false);  // found all the same
    limits.push_back(&bone.addComponent<ik::AngleLimit>());
    parent = &bone;
  }
  SceneObject& holder = scene().create("Limits");
  // The holder stays inactive while its fields are filled in, so the component is first enabled
  // with its root and solver already set.
  holder.setActive(false);
  auto& apply = holder.addComponent<ApplyLimitsAfterBodyIK>();
  apply.rootObject = &rig;
  apply.bodyIK = &solver;
  holder.setActive(true);
  EXPECT_TRUE(loggedContains("[RotationLimitCollector] 在 Rig 下找到 5 个 RotationLimit 组件。", LogType::Info));
  ASSERT_EQ(apply.rotationLimits.size(), 5u);
  // The collected order follows the hierarchy from parent to child, including the inactive bone.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(apply.rotationLimits[static_cast<std::size_t>(i)].get(), limits[static_cast<std::size_t>(i)]);

  frames(1);  // the limits go off before their first frame; the solver solves once a frame
  for (ik::AngleLimit* l : limits) EXPECT_FALSE(l->enabled());
  frames(3);
  EXPECT_EQ(solver.solveCount(), 4);
  // The helper subscribes before the first solve: every solve applies every limit once.
  for (ik::AngleLimit* l : limits) EXPECT_EQ(l->applyCount(), 4);
  // Switching off the solver is what tells the two causes apart: if the limits also ran by
  // themselves, their counts would pass 4 in these frames.
  solver.setEnabled(false);
  frames(2);
  for (ik::AngleLimit* l : limits) EXPECT_EQ(l->applyCount(), 4) << "no solve, no limits";

  // A destroyed limit is skipped; the helper's own end removes its subscription.
  scene().destroy(limits[2]->object());
  frames(1);
  // The solver is still disabled, so the frame above added nothing and this direct call is the
  // single new solve: 4 + 1 = 5.
  solver.solve();
  EXPECT_EQ(limits[1]->applyCount(), 5);
  scene().destroy(holder);
  frames(1);
  // The solver outlives the helper here, so a listener left behind would call into a destroyed
  // component at the next solve.
  EXPECT_EQ(solver.postUpdate.listenerCount(), 0u);
}

// Listeners on both chains record the order and weight of each solve, and pairs of (elbow, wrist)
// enabled flags record the restart sequence.
TEST_F(AvatarIKHelpersTest, TheArmsChainsRestartOverFourFramesAndSolveWristThenElbowEveryFrame) {
  auto chain = [&](const char* name) {
    SceneObject& o = scene().create(name);
    auto& s = o.addComponent<ik::CcdChainSolver>();
    return &s;
  };
  ik::CcdChainSolver* elbow = chain("ElbowChain");
  ik::CcdChainSolver* wrist = chain("WristChain");
  elbow->setEnabled(false);  // so that only the controller updates them
  wrist->setEnabled(false);
  SceneObject& handTarget = scene().create("Hand_Left");
  SceneObject& elbowTarget = scene().create("Elbow_Left");
  std::vector<std::string> order;
  // The weight is logged as an integer, which truncates, so a weight still below 1 would show as
  // w=0.
  elbow->preUpdate.addListener([&] { order.push_back("elbow w=" + std::to_string(static_cast<int>(elbow->positionWeight))); });
  wrist->preUpdate.addListener([&] { order.push_back("wrist w=" + std::to_string(static_cast<int>(wrist->positionWeight))); });
  // Starting from zero makes the later w=1 entries proof that the controller itself raises the
  // weights.
  elbow->positionWeight = 0;
  wrist->positionWeight = 0;

  SceneObject& arm = scene().create("Arm");
  arm.setActive(false);
  auto& controller = arm.addComponent<DualChainIKController>();
  controller.elbowChainIK = elbow;
  controller.wristChainIK = wrist;
  controller.handTarget = &handTarget;
  controller.elbowTarget = &elbowTarget;
  // Both chains are on before the controller starts, so the first recorded state shows which one
  // the sequence switches off.
  elbow->setEnabled(true);
  wrist->setEnabled(true);
  std::vector<std::pair<bool, bool>> states;
  auto state = [&] { states.emplace_back(elbow->enabled(), wrist->enabled()); };

  arm.setActive(true);  // enabled: the sequence starts at once
  state();
  for (int i = 0; i < 4; ++i) {
    frames(1);
    state();
  }
  using S = std::vector<std::pair<bool, bool>>;
  // The elbow chain is off at once and back after one frame, the wrist chain is off after the
  // second frame and back after the third. The fourth frame changes nothing more.
  EXPECT_EQ(states, (S{{false, true}, {true, true}, {true, false}, {true, true}, {true, true}}));
  EXPECT_EQ(elbow->target.get(), &elbowTarget);
  EXPECT_EQ(wrist->target.get(), &handTarget);

  // Every frame the controller solves the wrist chain, then the elbow chain, at full weight (the
  // enabled chains also update on their own).
  order.clear();
  // With the chains disabled, their own updates stay silent and every logged entry comes from the
  // controller. The finished sequence does not switch them on again.
  elbow->setEnabled(false);
  wrist->setEnabled(false);
  frames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"wrist w=1", "elbow w=1"}));

  // Disabling in the middle of a sequence leaves the chains as they are at that moment.
  states.clear();
  // Turning the controller off and on starts a new sequence, which is then cut short after one
  // frame.
  controller.setEnabled(false);
  controller.setEnabled(true);
  frames(1);
  controller.setEnabled(false);
  state();
  // These frames would be enough for the rest of the sequence, so an unchanged second state shows
  // that it was stopped and not merely delayed.
  frames(3);
  state();
  // The elbow chain has been switched back on by the sequence, while the wrist chain is still off
  // from the test's own call above.
  EXPECT_EQ(states, (S{{true, false}, {true, false}}));

  // Without a target the controller solves nothing.
  controller.setEnabled(true);
  controller.handTarget = nullptr;
  // The restarted sequence must run out before the chains are disabled, or it would switch them on
  // again and they would log their own updates. The elbow target is still set, so one missing
  // target stops both chains.
  frames(4);
  elbow->setEnabled(false);
  wrist->setEnabled(false);
  order.clear();
  frames(1);
  EXPECT_TRUE(order.empty());
}

// Each bone starts from the same pose and gets a different rule, so any axis that changes can be
// traced to that rule's flags and mode.
TEST_F(AvatarIKHelpersTest, BoneRulesCopyTheChosenAxesEveryFrameOrJustBeforeTheirChainSolves) {
  SceneObject& source = scene().create("Source");
  source.transform().setPosition({1, 2, 3});
  source.transform().setRotation(Quaternion::fromEuler(10, 40, 20));
  auto makeBone = [&](const char* name) {
    SceneObject& b = scene().create(name);
    b.transform().setPosition({-1, -2, -3});
    b.transform().setRotation(Quaternion::fromEuler(5, 15, 25));
    return &b;
  };
  SceneObject* heightAndHeading = makeBone("A");
  SceneObject* fromRadians = makeBone("B");
  SceneObject* quaternion = makeBone("C");
  SceneObject* none = makeBone("D");
  SceneObject* beforeSolve = makeBone("E");
  auto& chain = scene().create("Chain").addComponent<ik::CcdChainSolver>();
  // Disabled, the chain does not update during frames, so the test decides when its rule runs.
  chain.setEnabled(false);

  SceneObject& holder = scene().create("Sync");
  auto& sync = holder.addComponent<SyncTransform>();
  sync.SyncObj = &source;
  SyncBone a;
  a.bone = heightAndHeading;
  a.syncPos_y = true;
  a.syncRot_y = true;
  SyncBone b = a;
  b.bone = fromRadians;
  b.isQuaternion = 2;
  SyncBone c;
  c.bone = quaternion;
  c.isQuaternion = 1;
  // All three rotation flags are set so that only the unknown mode 7 can be the reason why nothing
  // is copied.
  SyncBone d;
  d.bone = none;
  d.isQuaternion = 7;
  d.syncRot_x = d.syncRot_y = d.syncRot_z = true;
  SyncBone e = a;
  e.bone = beforeSolve;
  e.CCDIK = &chain;
  // The rules are copied into the list, so later checks read sync.Target[4] and not the local e.
  sync.Target = {a, b, c, d, e};
  frames(1);

  // Only y comes from the source. The bone keeps its own x and z, here and in the angles below,
  // where the heading becomes 40 between the bone's own 5 and 25.
  EXPECT_EQ(heightAndHeading->transform().position(), (Vector3{-1, 2, -3}));
  const Vector3 angles = heightAndHeading->transform().eulerAngles();
  EXPECT_NEAR(angles.x, 5, 1e-3);
  EXPECT_NEAR(angles.y, 40, 1e-3);
  EXPECT_NEAR(angles.z, 25, 1e-3);
  const Vector3 radians = fromRadians->transform().eulerAngles();
  EXPECT_NEAR(radians.x, 5, 1e-3);
  EXPECT_NEAR(radians.y, 40, 1e-3);
  EXPECT_NEAR(radians.z, 25, 1e-3);
  // Mode 1 without flags: the bone's own x, y, z with the source's w, not normalised.
  const Quaternion own = Quaternion::fromEuler(5, 15, 25);
  const Quaternion q = quaternion->transform().rotation();
  EXPECT_NEAR(q.x, own.x, 1e-6);
  EXPECT_NEAR(q.y, own.y, 1e-6);
  EXPECT_NEAR(q.z, own.z, 1e-6);
  EXPECT_NEAR(q.w, source.transform().rotation().w, 1e-6);
  EXPECT_NEAR(none->transform().eulerAngles().y, 15, 1e-3) << "another mode copies no rotation";

  // The chained rule waits for its chain.
  EXPECT_EQ(beforeSolve->transform().position(), (Vector3{-1, -2, -3}));
  // Updating the chain by hand raises its preUpdate event, and the copy happens there, before the
  // solve. The frame that already passed left the bone alone.
  chain.update();
  EXPECT_EQ(beforeSolve->transform().position(), (Vector3{-1, 2, -3}));
  // The rule was given no target of its own, so the component has filled in SyncObj.
  EXPECT_EQ(sync.Target[4].target.get(), &source);

  scene().destroy(holder);
  frames(1);
  // The chain outlives the component, so the listener must be gone once the holder is destroyed.
  EXPECT_EQ(chain.preUpdate.listenerCount(), 0u);
}

TEST_F(AvatarIKHelpersTest, TheEyeLooksAlongTheGazeOrStraightAheadWhenEyeTrackingIsOff) {
  SceneObject& head = scene().create("Head");
  head.transform().setPosition({0, 1.6f, 0});
  SceneObject& eye = scene().create("Eye", &head);
  SceneObject& gaze = scene().create("Gaze", &head);
  auto& setter = eye.addComponent<EyeRotationSetter>();
  setter.gazePoint = &gaze;
  // The eye starts turned by 90 degrees, so facing forward after the frame is the setter's work
  // and not the initial pose.
  eye.transform().setRotation(Quaternion::fromEuler(0, 90, 0));
  frames(1);
  // Eye tracking has not been switched on in the simulation yet, so the gaze point falls back to
  // one unit straight ahead in the head's space.
  EXPECT_EQ(gaze.transform().localPosition(), (Vector3{0, 0, 1}));
  EXPECT_LT(Vector3::angleBetween(eye.transform().forward(), Vector3::forward()), 1e-3f);

  sim.eyeTrackingOn = true;
  sim.eyeGazeDirection = {1, 0, 1};
  frames(1);
  EXPECT_EQ(gaze.transform().localPosition(), (Vector3{1, 0, 1}));
  // The direction (1, 0, 1) has equal parts right and forward, which is a heading of 45 degrees.
  EXPECT_NEAR(eye.transform().eulerAngles().y, 45.0f, 1e-3f);

  // A zero gaze puts the point on the eye: no direction, and the eye keeps its rotation.
  sim.eyeGazeDirection = {0, 0, 0};
  const Quaternion before = eye.transform().rotation();
  frames(1);
  EXPECT_EQ(eye.transform().rotation(), before);
}

TEST_F(AvatarIKHelpersTest, ALineJoinsItsEndsEveryFrameAndSaysWhatIsMissing) {
  SceneObject& a = scene().create("A");
  SceneObject& b = scene().create("B");
  a.transform().setPosition({1, 0, 0});
  b.transform().setPosition({0, 2, 0});
  SceneObject& lineObject = scene().create("Line");
  auto& line = lineObject.addComponent<LineRenderer>();
  auto& connector = lineObject.addComponent<LineConnector>();
  connector.startPoint = &a;
  connector.endPoint = &b;
  connector.lineColor = Color::red();
  frames(1);
  EXPECT_EQ(line.positions(), (std::vector<Vector3>{{1, 0, 0}, {0, 2, 0}}));
  EXPECT_EQ(line.startColor(), Color::red());
  EXPECT_EQ(line.endWidth, 0.1f);
  b.transform().setPosition({0, 3, 0});
  frames(1);
  EXPECT_EQ(line.getPosition(1), (Vector3{0, 3, 0}));

  connector.endPoint = nullptr;
  // Moving the end that is still assigned shows that the line is left entirely alone, not updated
  // at one end.
  a.transform().setPosition({5, 5, 5});
  frames(3);
  // The warning repeats in every frame with a missing end, so three frames give three.
  EXPECT_EQ(countLogged("One or both of the target transforms are not assigned.", LogType::Warning), 3);
  EXPECT_EQ(line.positions(), (std::vector<Vector3>{{1, 0, 0}, {0, 3, 0}})) << "where it was last placed";

  scene().create("Bare").addComponent<LineConnector>();
  frames(2);
  EXPECT_TRUE(loggedContains("LineRenderer component is missing on Bare", LogType::Error));
  // The first connector warns in both new frames, 3 + 2 = 5. The bare one also has no ends but
  // adds no warning, since the missing renderer is reported instead.
  EXPECT_EQ(countLogged("One or both", LogType::Warning), 5);
}

}  // namespace
