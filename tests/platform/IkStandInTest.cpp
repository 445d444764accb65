// The inverse-kinematics stand-ins: the CCD chain reaches its target, the angle limit clamps, and
// the full-body solver raises its event once per solve.
#include <gtest/gtest.h>

#include "engine/Transform.h"
#include "platform/ik/AngleLimit.h"
#include "platform/ik/CcdChainSolver.h"
#include "platform/ik/FullBodySolver.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

using IkStandInTest = testing_support::EngineFixture;

TEST_F(IkStandInTest, ACcdChainBringsItsEndToAReachableTargetAndRaisesItsEventFirst) {
  // Shoulder at the origin, elbow 1 along +x, hand 1 further.
  SceneObject& shoulder = scene().create("Shoulder");
  SceneObject& elbow = scene().create("Elbow", &shoulder);
  elbow.transform().setLocalPosition({1, 0, 0});
  SceneObject& hand = scene().create("Hand", &elbow);
  hand.transform().setLocalPosition({1, 0, 0});
  SceneObject& goal = scene().create("Goal");
  // The goal lies sqrt(1 + 1.44 + 0.09), about 1.59, from the shoulder, inside the chain's full
  // reach of 2.
  goal.transform().setPosition({1, 1.2f, 0.3f});
  auto& solver = scene().create("Chain").addComponent<ik::CcdChainSolver>();
  // Disabled, the solver runs only through the direct update() calls, which the update counts at
  // the end rely on.
  solver.setEnabled(false);
  solver.bones = {&shoulder, &elbow, &hand};
  solver.target = &goal;
  solver.iterations = 20;
  // A start value that the hand never takes, so the comparison also fails if the listener never
  // ran.
  Vector3 handWhenRaised{9, 9, 9};
  solver.preUpdate.addListener([&] { handWhenRaised = hand.transform().position(); });

  solver.update();
  EXPECT_EQ(handWhenRaised, (Vector3{2, 0, 0}));
  EXPECT_LT(Vector3::distance(hand.transform().position(), goal.transform().position()), 1e-3f);
  // Bone lengths are kept: only rotations change.
  EXPECT_NEAR(Vector3::distance(shoulder.transform().position(), elbow.transform().position()), 1.0f, 1e-5f);
  EXPECT_NEAR(Vector3::distance(elbow.transform().position(), hand.transform().position()), 1.0f, 1e-5f);

  // Weight 0 turns nothing; a disabled solver does not update by itself, an enabled one does.
  const Quaternion before = shoulder.transform().rotation();
  // The goal moves away from the solved pose, so any weight above 0 would have to turn the
  // shoulder.
  goal.transform().setPosition({0, -2, 0});
  solver.positionWeight = 0;
  solver.update();
  EXPECT_EQ(shoulder.transform().rotation(), before);
  frames(2);
  EXPECT_EQ(solver.updateCount(), 2);
  // The count was 2 from the two direct calls, unchanged by two frames while disabled; two enabled
  // frames bring it to 4.
  solver.setEnabled(true);
  frames(2);
  EXPECT_EQ(solver.updateCount(), 4);
}

TEST_F(IkStandInTest, AnAngleLimitClampsTheTurnFromItsRestRotation) {
  SceneObject& joint = scene().create("Joint");
  // The 10 degrees set here are the rest rotation. With a limit of 30 the joint may turn about y
  // from -20 to 40 degrees, so 100 is cut to 40 below.
  joint.transform().setLocalRotation(Quaternion::fromEuler(0, 10, 0));
  auto& limit = joint.addComponent<ik::AngleLimit>();
  limit.limit = 30;
  limit.setEnabled(false);
  joint.transform().setLocalRotation(Quaternion::fromEuler(0, 30, 0));
  limit.apply();
  EXPECT_NEAR(joint.transform().localEulerAngles().y, 30.0f, 1e-3f) << "within the limit: unchanged";
  joint.transform().setLocalRotation(Quaternion::fromEuler(0, 100, 0));
  limit.apply();
  EXPECT_NEAR(joint.transform().localEulerAngles().y, 40.0f, 1e-3f);
  // This is 90 degrees from rest, so it is clamped to 10 - 30 = -20, which the Euler angles report
  // as 340.
  joint.transform().setLocalRotation(Quaternion::fromEuler(0, -80, 0));
  limit.apply();
  EXPECT_NEAR(joint.transform().localEulerAngles().y, 340.0f, 1e-3f);
}

TEST_F(IkStandInTest, TheFullBodySolverRaisesItsEventOncePerFrameWhileEnabled) {
  auto& solver = scene().create("Body").addComponent<ik::FullBodySolver>();
  int raised = 0;
  solver.postUpdate.addListener([&] { ++raised; });
  frames(3);
  // The two frames after this must add nothing to the three events already counted.
  solver.setEnabled(false);
  frames(2);
  EXPECT_EQ(raised, 3);
}

}  // namespace
