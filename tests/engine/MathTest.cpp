/*
 * Pins down the conventions and edge cases of the engine's math: quaternions first, then vectors,
 * scalars and smoothDamp, and last matrices, poses and colours. Most tests run a list of local
 * Case rows through one loop, often with SCOPED_TRACE naming the row that failed. Computed
 * rotations and positions mostly go through near, sameRotation and sameAngle, which allow for
 * rounding; EXPECT_EQ is kept for results that must be exact, such as the identity for a
 * zero-length input. The tests share no changing state, so they can run in any order.
 */
#include "engine/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

namespace engine {
// Readable failure messages instead of byte dumps.
void PrintTo(const Vector3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in the namespace of the
// type it prints.
void PrintTo(const Quaternion& q, std::ostream* os) {
  *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
}  // namespace engine

using namespace engine;

namespace {

// An absolute distance, in the units of the vectors compared; tests with larger rounding errors
// pass their own.
constexpr float kTol = 1e-4f;

::testing::AssertionResult near(const Vector3& actual, const Vector3& expected, float tol = kTol) {
  // A NaN distance compares false here and so ends up as a failure, not as a match.
  if (Vector3::distance(actual, expected) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// The same rotation: q and -q both count.
::testing::AssertionResult sameRotation(const Quaternion& actual, const Quaternion& expected, float degrees = 0.01f) {
  // angleBetween gives 0 for q against -q, which a comparison of components would call different.
  const float angle = Quaternion::angleBetween(actual, expected);
  if (angle <= degrees) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
                                       << ") vs (" << expected.x << ", " << expected.y << ", " << expected.z << ", "
                                       << expected.w << "), " << angle << " degrees apart";
}

// The same angle modulo 360, in degrees.
::testing::AssertionResult sameAngle(float actual, float expected, float tol = 1e-3f) {
  // deltaAngle wraps, so 359.9999 and 0 are close; it is also signed (10 to 350 gives -20), hence
  // the fabs.
  if (std::fabs(MathUtil::deltaAngle(actual, expected)) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " vs " << expected;
}

}  // namespace

// Each axis turns the way the left-handed, Y-up, Z-forward space has it; every higher operation
// builds on this, so a sign slip here shows up everywhere else.
TEST(MathTest, AxisTurnsFollowTheLeftHandRule) {
  struct Case {
    Vector3 axis;
    Vector3 from;
    Vector3 to;
  };
  const std::vector<Case> cases = {
      {Vector3::up(), Vector3::forward(), Vector3::right()},      // heading right
      {Vector3::right(), Vector3::forward(), -Vector3::up()},     // nose down
      {Vector3::forward(), Vector3::right(), Vector3::up()},      // roll
      {Vector3::up(), Vector3::right(), -Vector3::forward()},
  };
  for (const Case& c : cases) {
    // Each row says that a turn of 90 degrees about axis carries from onto to.
    EXPECT_TRUE(near(Quaternion::fromAngleAxis(90, c.axis) * c.from, c.to));
  }
  // The cross product has to share the handedness of the rotations, or anything that builds axes
  // from it would come out mirrored.
  EXPECT_TRUE(near(Vector3::cross(Vector3::up(), Vector3::forward()), Vector3::right()));
  // One Euler component at a time must match the axis turns above: x puts the nose down, y heads
  // right, z rolls right to up.
  EXPECT_TRUE(near(Quaternion::fromEuler(90, 0, 0) * Vector3::forward(), -Vector3::up()));
  EXPECT_TRUE(near(Quaternion::fromEuler(0, 90, 0) * Vector3::forward(), Vector3::right()));
  EXPECT_TRUE(near(Quaternion::fromEuler(0, 0, 90) * Vector3::right(), Vector3::up()));
}

TEST(MathTest, CompositionTurnsByTheRightOperandFirst) {
  const Quaternion yaw = Quaternion::fromAngleAxis(90, Vector3::up());
  const Quaternion pitch = Quaternion::fromAngleAxis(90, Vector3::right());
  // pitch first: forward -> down, then yaw leaves down alone.
  EXPECT_TRUE(near((yaw * pitch) * Vector3::forward(), -Vector3::up()));
  // yaw first: forward -> right, then pitch about X leaves right alone.
  EXPECT_TRUE(near((pitch * yaw) * Vector3::forward(), Vector3::right()));
  // No component is zero and no two are alike, so a swapped axis or a lost sign changes the
  // result.
  const Vector3 v{0.3f, -1.2f, 2.5f};
  EXPECT_TRUE(near((yaw * pitch) * v, yaw * (pitch * v)));
  // Euler order: Z, then X, then Y.
  const Vector3 e{30, 40, 50};
  // The product applies from right to left, so the z factor, which turns first, stands last.
  EXPECT_TRUE(sameRotation(Quaternion::fromEuler(e), Quaternion::fromAngleAxis(e.y, Vector3::up()) *
                                                         Quaternion::fromAngleAxis(e.x, Vector3::right()) *
                                                         Quaternion::fromAngleAxis(e.z, Vector3::forward())));
}

TEST(MathTest, EulerAnglesRoundTripInTheSameConvention) {
  struct Case {
    Vector3 in;
    Vector3 expected;  // as read back, each in [0, 360)
  };
  // Negative and large inputs come back wrapped: -10 as 350, 720 as 0. An X of 120 comes back as
  // 180 - 120 = 60, with Y and Z each moved by 180.
  const std::vector<Case> cases = {
      {{0, 0, 0}, {0, 0, 0}},
      {{10, 20, 30}, {10, 20, 30}},
      {{-10, -20, -30}, {350, 340, 330}},
      {{45, 190, 275}, {45, 190, 275}},
      {{0, 360, 720}, {0, 0, 0}},
      {{89, 30, 10}, {89, 30, 10}},
      {{-89.9f, 200, 80}, {270.1f, 200, 80}},
      {{300, 0, 0}, {300, 0, 0}},
      // X beyond 90 reads back as the equivalent with X in [-90, 90] and Y, Z turned half way round.
      {{120, 0, 0}, {60, 180, 180}},
      {{180, 0, 0}, {0, 180, 180}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "euler " << c.in.x << ", " << c.in.y << ", " << c.in.z);
    const Quaternion q = Quaternion::fromEuler(c.in);
    const Vector3 back = q.eulerAngles();
    // The range needs its own check, because sameAngle would accept 360 where 0 is expected.
    for (float a : {back.x, back.y, back.z}) {
      EXPECT_GE(a, 0.0f);
      EXPECT_LT(a, 360.0f);
    }
    EXPECT_TRUE(sameAngle(back.x, c.expected.x, 2e-3f)) << back.x;
    EXPECT_TRUE(sameAngle(back.y, c.expected.y, 2e-3f)) << back.y;
    EXPECT_TRUE(sameAngle(back.z, c.expected.z, 2e-3f)) << back.z;
    // The angles as read back must also rebuild the rotation they came from, whichever equivalent
    // triple was chosen.
    EXPECT_TRUE(sameRotation(Quaternion::fromEuler(back), q));
  }
}

// At X = +-90 only Y - Z (or Y + Z) is defined: Z reads back as 0, Y carries the turn, and the
// rotation itself survives. Just off the pole the general path must still reproduce the rotation.
TEST(MathTest, EulerAnglesAtAndNearTheGimbalPoles) {
  struct Case {
    Vector3 in;
    float expectedX;
    float expectedY;
  };
  // At X = 90 the turn left for Y is Y - Z: 50 - 20 = 30, and 0 - (-45) = 45. At X = -90, read
  // back as 270, it is Y + Z: 10 + 20 = 30.
  const std::vector<Case> poles = {
      {{90, 30, 0}, 90, 30},   {{90, 50, 20}, 90, 30},    {{-90, 30, 0}, 270, 30},
      {{-90, 10, 20}, 270, 30}, {{270, 0, 45}, 270, 45}, {{90, 0, -45}, 90, 45},
  };
  for (const Case& c : poles) {
    SCOPED_TRACE(::testing::Message() << "euler " << c.in.x << ", " << c.in.y << ", " << c.in.z);
    const Quaternion q = Quaternion::fromEuler(c.in);
    const Vector3 back = q.eulerAngles();
    // The sine of X is flat near 90: a single float step below 1, about 6e-8, already stands for
    // roughly 0.02 degrees, so the usual 1e-3 would be too tight.
    EXPECT_TRUE(sameAngle(back.x, c.expectedX, 0.02f));
    EXPECT_TRUE(sameAngle(back.y, c.expectedY, 0.02f));
    EXPECT_TRUE(sameAngle(back.z, 0, 0.02f));
    EXPECT_TRUE(sameRotation(Quaternion::fromEuler(back), q, 0.02f));
  }
  // Both sides of each pole are tried. So close to it Y and Z can trade almost freely, so only the
  // rebuilt rotation and the range of X are checked, not the separate angles.
  for (float x : {89.0f, 89.9f, 89.99f, 89.999f, 90.001f, 90.01f, -89.99f, -89.999f, 269.999f}) {
    // Only y and z of these vectors are used; X comes from the outer loop.
    for (const Vector3& yz : {Vector3{0, 30, 40}, Vector3{0, 200, 300}, Vector3{0, 0, 90}}) {
      const Vector3 in{x, yz.y, yz.z};
      SCOPED_TRACE(::testing::Message() << "euler " << in.x << ", " << in.y << ", " << in.z);
      const Quaternion q = Quaternion::fromEuler(in);
      const Vector3 back = q.eulerAngles();
      EXPECT_TRUE(sameRotation(Quaternion::fromEuler(back), q, 0.02f));
      // X must come back within 90 degrees of level, so 90.01 has to return as about 89.99 with Y
      // and Z turned by 180.
      EXPECT_TRUE(back.x <= 90.0f || back.x >= 270.0f) << back.x;
    }
  }
}

// Forward is met exactly, while up only settles the roll: the part of it along forward is dropped
// and the rest is normalised.
TEST(MathTest, LookRotationPointsForwardWithUpAsCloseAsPossible) {
  struct Case {
    Vector3 forward;
    Vector3 up;
    Vector3 expectedUp;  // where +Y ends up
  };
  // For forward {0, 0, 1} and up {0, 1, 1}, dropping the z part leaves {0, 1, 0}. For forward {1,
  // 1, 0} and up {0, 1, 0}, what remains is {-0.5, 0.5, 0}, which at unit length is the 0.7071
  // pair.
  const std::vector<Case> cases = {
      {{0, 0, 1}, {0, 1, 0}, {0, 1, 0}},
      {{0, 0, -1}, {0, 1, 0}, {0, 1, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0, 1, 0}},
      {{-1, 0, 0}, {0, 1, 0}, {0, 1, 0}},
      {{0, 0, 5}, {1, 0, 0}, {1, 0, 0}},          // rolled, forward not unit
      {{0, 0, 1}, {0, 1, 1}, {0, 1, 0}},          // up not perpendicular: its projection
      {{1, 1, 0}, {0, 1, 0}, {-0.70710678f, 0.70710678f, 0}},
      {{0, 1, 0}, {0, 0, 1}, {0, 0, 1}},    // looking straight up, top towards +Z
      {{0, -1, 0}, {0, 0, 1}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "forward " << c.forward.x << ", " << c.forward.y << ", " << c.forward.z);
    const Quaternion q = Quaternion::lookRotation(c.forward, c.up);
    EXPECT_NEAR(std::sqrt(q.lengthSquared()), 1.0f, 1e-5f);
    EXPECT_TRUE(near(q * Vector3::forward(), c.forward.normalized()));
    EXPECT_TRUE(near(q * Vector3::up(), c.expectedUp));
  }
  EXPECT_EQ(Quaternion::lookRotation(Vector3::forward()), Quaternion::identity());
  // Matching a pure yaw shows that +Y serves as up when none is given.
  EXPECT_TRUE(sameRotation(Quaternion::lookRotation({1, 0, 0}), Quaternion::fromEuler(0, 90, 0)));
}

TEST(MathTest, LookRotationDegenerateInputsStayWellDefined) {
  EXPECT_EQ(Quaternion::lookRotation(Vector3::zero()), Quaternion::identity());
  EXPECT_EQ(Quaternion::lookRotation(Vector3::zero(), Vector3::right()), Quaternion::identity());
  // Up parallel to forward, or zero: forward is still honoured and the result is a unit quaternion.
  for (const Vector3& fwd : {Vector3{0, 1, 0}, Vector3{0, -2, 0}, Vector3{0, 0, 1}}) {
    // Either choice of up leaves nothing perpendicular to forward, so the roll is undefined and a
    // plain normalisation would divide by zero.
    for (const Vector3& up : {fwd, Vector3::zero()}) {
      const Quaternion q = Quaternion::lookRotation(fwd, up);
      EXPECT_NEAR(std::sqrt(q.lengthSquared()), 1.0f, 1e-5f);
      EXPECT_TRUE(near(q * Vector3::forward(), fwd.normalized()));
      // With no usable up, the expected roll is that of the shortest turn from +Z to forward,
      // which makes the result predictable.
      EXPECT_TRUE(sameRotation(q, Quaternion::fromToRotation(Vector3::forward(), fwd)));
      EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    }
  }
}

TEST(MathTest, FromToRotationIncludingParallelAndOppositeVectors) {
  struct Case {
    Vector3 from;
    Vector3 to;
    float expectedAngle;
  };
  // A half turn between opposite vectors has no single axis, since any perpendicular one will do.
  // The nearly opposite row is off by 1e-4 radians, about 0.006 degrees, and so still within the
  // 0.01 allowed around 180.
  const std::vector<Case> cases = {
      {{0, 0, 1}, {1, 0, 0}, 90},
      {{1, 2, 3}, {2, 4, 6}, 0},      // parallel, different lengths
      {{0, 0, 1}, {0, 0, -1}, 180},   // opposite along an axis
      {{1, 0, 0}, {-3, 0, 0}, 180},   // opposite along the fallback axis
      {{1, 1, 1}, {-1, -1, -1}, 180},
      {{0, 0, 1}, {1e-4f, 0, -1}, 180},  // nearly opposite
      {{0, 1, 0}, {0, 1, 1e-5f}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.from.x << ", " << c.from.y << ", " << c.from.z << " to "
                                      << c.to.x << ", " << c.to.y << ", " << c.to.z);
    const Quaternion q = Quaternion::fromToRotation(c.from, c.to);
    EXPECT_NEAR(std::sqrt(q.lengthSquared()), 1.0f, 1e-5f);
    // This looks at where the vector lands and not at the axis, so the choice of axis for opposite
    // vectors stays free.
    EXPECT_TRUE(near(q * c.from.normalized(), c.to.normalized()));
    // The angle must be the smallest possible; without this check, extra roll about the target
    // direction would go unnoticed.
    EXPECT_NEAR(Quaternion::angleBetween(Quaternion::identity(), q), c.expectedAngle, 0.01f);
  }
  EXPECT_EQ(Quaternion::fromToRotation(Vector3::zero(), Vector3::up()), Quaternion::identity());
}

TEST(MathTest, SlerpEndpointsMidpointAndShortestArc) {
  const Quaternion a = Quaternion::fromEuler(10, 20, 30);
  const Quaternion b = Quaternion::fromEuler(-40, 100, 5);
  EXPECT_TRUE(sameRotation(Quaternion::slerp(a, b, 0), a, 1e-3f));
  EXPECT_TRUE(sameRotation(Quaternion::slerp(a, b, 1), b, 1e-3f));
  EXPECT_TRUE(sameRotation(Quaternion::slerp(a, b, -1), a, 1e-3f));  // clamped
  EXPECT_TRUE(sameRotation(Quaternion::slerp(a, b, 2), b, 1e-3f));
  // Two halves of total / 2 that add up to the whole arc put the midpoint on that arc, not merely
  // at equal distance from both ends.
  const float total = Quaternion::angleBetween(a, b);
  const Quaternion mid = Quaternion::slerp(a, b, 0.5f);
  EXPECT_NEAR(Quaternion::angleBetween(a, mid), total / 2, 1e-3f);
  EXPECT_NEAR(Quaternion::angleBetween(mid, b), total / 2, 1e-3f);

  // About one axis the angle is linear in t; -b is the same rotation and must not take the long way.
  const Quaternion from = Quaternion::fromAngleAxis(0, Vector3::up());
  const Quaternion to = Quaternion::fromAngleAxis(120, Vector3::up());
  // Here w is -cos 60 = -0.5 against 1 in from. That negative dot product is the sign of the long
  // way round, and one side has to be negated before blending.
  const Quaternion toFlipped{-to.x, -to.y, -to.z, -to.w};
  for (float t : {0.25f, 0.5f, 0.75f}) {
    // A quarter of the way is 120 * 0.25 = 30 degrees, for to and toFlipped alike.
    const Quaternion expected = Quaternion::fromAngleAxis(120 * t, Vector3::up());
    EXPECT_TRUE(sameRotation(Quaternion::slerp(from, to, t), expected, 1e-3f));
    EXPECT_TRUE(sameRotation(Quaternion::slerp(from, toFlipped, t), expected, 1e-3f));
  }
  // Without the clamp t may pass 1: 120 * 1.5 = 180 degrees.
  EXPECT_TRUE(sameRotation(Quaternion::slerpUnclamped(from, to, 1.5f), Quaternion::fromAngleAxis(180, Vector3::up()),
                           1e-3f));
  // Nearly equal rotations take the blend path without dividing by a vanishing sine.
  const Quaternion tiny = Quaternion::fromAngleAxis(1e-4f, Vector3::right());
  const Quaternion half = Quaternion::slerp(Quaternion::identity(), tiny, 0.5f);
  EXPECT_TRUE(std::isfinite(half.w));
  // The tolerance of 1e-5 is smaller than the 5e-5 degrees to either end, so returning an endpoint
  // in place of the halfway rotation fails.
  EXPECT_TRUE(sameRotation(half, Quaternion::fromAngleAxis(5e-5f, Vector3::right()), 1e-5f));
  // lerp keeps the shorter arc and unit length too.
  const Quaternion l = Quaternion::lerp(from, toFlipped, 0.5f);
  EXPECT_NEAR(std::sqrt(l.lengthSquared()), 1.0f, 1e-5f);
  // A straight blend brought back to unit length agrees with slerp at t = 0.5 by symmetry, here 60
  // of 120 degrees; at 0.25 the two would differ.
  EXPECT_TRUE(sameRotation(l, Quaternion::fromAngleAxis(60, Vector3::up()), 1e-3f));
}

TEST(MathTest, RotateTowardsStepsByAtMostTheLimitAndArrivesExactly) {
  const Quaternion from = Quaternion::identity();
  const Quaternion to = Quaternion::fromAngleAxis(90, Vector3::forward());
  // 30 of the 90 degrees are covered, which must leave exactly the other 60.
  const Quaternion step = Quaternion::rotateTowards(from, to, 30);
  EXPECT_NEAR(Quaternion::angleBetween(from, step), 30, 1e-3f);
  EXPECT_NEAR(Quaternion::angleBetween(step, to), 60, 1e-3f);
  // A limit that reaches the target, even just so, must return the target itself; an interpolated
  // value could differ in the last bits and never compare equal.
  EXPECT_EQ(Quaternion::rotateTowards(from, to, 90), to);
  EXPECT_EQ(Quaternion::rotateTowards(from, to, 500), to);
  // With no angle between the two, the share limit / angle would divide by zero, so this has to
  // count as arrived.
  EXPECT_EQ(Quaternion::rotateTowards(to, to, 1), to);
}

TEST(MathTest, InverseUndoesARotation) {
  const std::vector<Quaternion> rotations = {Quaternion::identity(), Quaternion::fromEuler(10, 20, 30),
                                             Quaternion::fromEuler(-80, 170, 359),
                                             Quaternion::fromAngleAxis(180, {1, 1, 0})};
  const Vector3 v{1.5f, -2, 0.25f};
  for (const Quaternion& q : rotations) {
    // Both orders are checked, because quaternion products do not commute.
    EXPECT_TRUE(sameRotation(q * q.inverse(), Quaternion::identity(), 1e-3f));
    EXPECT_TRUE(sameRotation(q.inverse() * q, Quaternion::identity(), 1e-3f));
    EXPECT_TRUE(near(q.inverse() * (q * v), v));
  }
  // A non-unit quaternion's inverse still composes to identity; a zero one gives identity, not NaN.
  const Quaternion scaled{0, 0, 2, 2};
  // The squared length of scaled is 8, so its inverse is the conjugate over 8, {0, 0, -0.25,
  // 0.25}, and w becomes 0.5 + 0.5 = 1. The conjugate alone would give 8.
  const Quaternion product = scaled * scaled.inverse();
  EXPECT_NEAR(product.w, 1.0f, 1e-6f);
  EXPECT_NEAR(std::sqrt(product.x * product.x + product.y * product.y + product.z * product.z), 0.0f, 1e-6f);
  EXPECT_EQ(Quaternion({0, 0, 0, 0}).inverse(), Quaternion::identity());
  EXPECT_EQ(Quaternion({0, 0, 0, 0}).normalized(), Quaternion::identity());
}

TEST(MathTest, AngleAxisRoundTrip) {
  struct Case {
    float degrees;
    Vector3 axis;
  };
  // At 200 and 359 degrees w is negative, and the angle must still come back as given, not as 160
  // or 1 about the opposite axis. At 0.01 degrees w rounds to 1 in a float, so the angle has to
  // come from the vector part.
  const std::vector<Case> cases = {
      {45, {0, 1, 0}}, {90, {1, 0, 0}}, {170, {0, 0, -1}}, {200, {1, 2, 3}}, {359, {-1, 0.5f, 0}}, {0.01f, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.degrees << " degrees");
    const Quaternion q = Quaternion::fromAngleAxis(c.degrees, c.axis);
    // A start value of -1 shows up if toAngleAxis leaves its output untouched.
    float degrees = -1;
    Vector3 axis{};
    q.toAngleAxis(degrees, axis);
    EXPECT_NEAR(degrees, c.degrees, 1e-3f);
    EXPECT_TRUE(near(axis, c.axis.normalized()));
  }
  float degrees = -1;
  Vector3 axis{};
  Quaternion::identity().toAngleAxis(degrees, axis);
  EXPECT_EQ(degrees, 0.0f);
  // No axis is special for the identity, so only its unit length is required; callers can then use
  // it without a check.
  EXPECT_NEAR(axis.length(), 1.0f, 1e-6f);
  EXPECT_EQ(Quaternion::fromAngleAxis(50, Vector3::zero()), Quaternion::identity());
}

TEST(MathTest, QuaternionAngleBetweenIgnoresSignAndStaysExactForSmallAngles) {
  const Quaternion q = Quaternion::fromEuler(30, 60, 90);
  EXPECT_NEAR(Quaternion::angleBetween(q, {-q.x, -q.y, -q.z, -q.w}), 0.0f, 1e-3f);
  // The cosine of so small an angle lies within two float steps of 1, so taking acos of the dot
  // product would miss 0.05 by more than 1e-4.
  EXPECT_NEAR(Quaternion::angleBetween(Quaternion::identity(), Quaternion::fromAngleAxis(0.05f, Vector3::up())),
              0.05f, 1e-4f);
  // 270 degrees one way is 90 the other way, and the shorter turn is the one reported.
  EXPECT_NEAR(Quaternion::angleBetween(Quaternion::identity(), Quaternion::fromAngleAxis(270, Vector3::up())), 90.0f,
              1e-3f);
}

TEST(MathTest, VectorHelpers) {
  // A zero vector has no direction; it must stay zero and not become NaN through 0 / 0.
  EXPECT_EQ(Vector3::zero().normalized(), Vector3::zero());
  EXPECT_EQ(Vector2::zero().normalized(), Vector2::zero());
  EXPECT_EQ(Vector4::zero().normalized(), Vector4::zero());
  EXPECT_NEAR(Vector3({3, 4, 12}).normalized().length(), 1.0f, 1e-6f);
  EXPECT_NEAR(Vector3::angleBetween({1, 0, 0}, {0, 5, 0}), 90.0f, 1e-4f);
  EXPECT_NEAR(Vector3::angleBetween({1, 0, 0}, {-1, 0, 0}), 180.0f, 1e-4f);
  EXPECT_NEAR(Vector3::angleBetween({1, 0, 0}, {1, 1e-3f, 0}), 0.0572958f, 1e-5f);  // where acos would fail
  EXPECT_EQ(Vector3::angleBetween(Vector3::zero(), {1, 0, 0}), 0.0f);
  EXPECT_NEAR(Vector2::angleBetween({1, 0}, {-1, 1}), 135.0f, 1e-4f);
  // The normal need not be unit length: the dot product 20 over the squared length 100 is 0.2, and
  // 0.2 * 10 removes the whole y of 2.
  EXPECT_TRUE(near(Vector3::projectOnPlane({1, 2, 3}, {0, 10, 0}), {1, 0, 3}));
  EXPECT_EQ(Vector3::projectOnPlane({1, 2, 3}, Vector3::zero()), Vector3({1, 2, 3}));
  EXPECT_TRUE(near(Vector3::moveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0}));
  // The step of 3 is longer than the distance of 1, so the result is exactly the target.
  EXPECT_EQ(Vector3::moveTowards({0, 0, 0}, {1, 0, 0}, 3), Vector3({1, 0, 0}));
  EXPECT_EQ(Vector3::lerp({0, 0, 0}, {10, 20, 30}, 2), Vector3({10, 20, 30}));
  EXPECT_EQ(Vector3::lerpUnclamped({0, 0, 0}, {10, 20, 30}, 2), Vector3({20, 40, 60}));
  EXPECT_EQ(Vector3::scale({1, 2, 3}, {2, 3, 4}), Vector3({2, 6, 12}));
  EXPECT_EQ(Vector3::min({1, 5, 3}, {2, 0, 3}), Vector3({1, 0, 3}));
  EXPECT_EQ(Vector3::max({1, 5, 3}, {2, 0, 3}), Vector3({2, 5, 3}));
  EXPECT_FLOAT_EQ(Vector3::distance({1, 1, 1}, {4, 5, 1}), 5.0f);
  EXPECT_EQ(2.0f * Vector3({1, 2, 3}) / 2.0f, Vector3({1, 2, 3}));
  EXPECT_EQ(Vector4::lerp({0, 0, 0, 0}, {4, 4, 4, 4}, 0.25f), Vector4::one());
}

TEST(MathTest, ScalarHelpers) {
  EXPECT_EQ(MathUtil::clamp(5.0f, 0.0f, 1.0f), 1.0f);
  EXPECT_EQ(MathUtil::clamp(-5, 0, 3), 0);
  EXPECT_EQ(MathUtil::clamp01(0.5f), 0.5f);
  // lerp holds t to 1 and stops at 20, while the unclamped form goes on to 10 + 1.5 * 10 = 25.
  EXPECT_EQ(MathUtil::lerp(10, 20, 1.5f), 20.0f);
  EXPECT_EQ(MathUtil::lerpUnclamped(10, 20, 1.5f), 25.0f);
  EXPECT_EQ(MathUtil::inverseLerp(10, 20, 15), 0.5f);
  EXPECT_EQ(MathUtil::inverseLerp(10, 10, 15), 0.0f);  // empty range, no division by zero
  EXPECT_EQ(MathUtil::moveTowards(0, 10, 4), 4.0f);
  EXPECT_EQ(MathUtil::moveTowards(0, -10, 4), -4.0f);
  EXPECT_EQ(MathUtil::moveTowards(0, 3, 4), 3.0f);

  struct AngleCase {
    float current, target, expected;
  };
  // The result is the shorter way round, in (-180, 180]: 350 to 10 is +20, not -340, and a half
  // turn reads as +180 even for a target of -180.
  for (const AngleCase& c : std::vector<AngleCase>{
           {0, 90, 90}, {350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {0, -180, 180}, {720, 0, 0}, {0, 540, 180}}) {
    EXPECT_NEAR(MathUtil::deltaAngle(c.current, c.target), c.expected, 1e-4f) << c.current << " -> " << c.target;
  }
  EXPECT_NEAR(MathUtil::repeat(7.5f, 3), 1.5f, 1e-6f);
  EXPECT_NEAR(MathUtil::repeat(-1, 3), 2.0f, 1e-6f);
  // In floats -1e-9 + 360 rounds to 360, which lies outside the half-open range and must become 0.
  EXPECT_EQ(MathUtil::repeat(-1e-9f, 360), 0.0f);  // never the length itself
  EXPECT_EQ(MathUtil::repeat(5, 0), 0.0f);
  // The value runs up to 3 and back again, with a period of 6: 4 gives 6 - 4 = 2, and 7 gives 7 -
  // 6 = 1.
  EXPECT_NEAR(MathUtil::pingPong(4, 3), 2.0f, 1e-6f);
  EXPECT_NEAR(MathUtil::pingPong(7, 3), 1.0f, 1e-6f);
  EXPECT_TRUE(MathUtil::approximately(1.0f, 1.0f + 1e-7f));
  // The tolerance grows with the operands: 0.5 at a million is a relative difference of only 5e-7.
  EXPECT_TRUE(MathUtil::approximately(1e6f, 1e6f + 0.5f));
  EXPECT_FALSE(MathUtil::approximately(1.0f, 1.001f));
  EXPECT_FLOAT_EQ(90.0f * MathUtil::kDegToRad, MathUtil::kPi / 2);
  EXPECT_FLOAT_EQ(MathUtil::kPi * MathUtil::kRadToDeg, 180.0f);
}

// Frame by frame, as a component calls it: approaches monotonically, never passes the target, and
// gets there in a few smooth times.
TEST(MathTest, SmoothDampConvergesWithoutOvershoot) {
  struct Case {
    float start, target, smoothTime, deltaTime, velocity;
  };
  // The last two arrive already moving fast towards the target: the spring alone would carry them past.
  for (const Case& c : std::vector<Case>{{0, 10, 0.3f, 1.0f / 60, 0},
                                          {5, -3, 0.1f, 1.0f / 72, 0},
                                          {0, 1, 0.05f, 0.1f, 0},
                                          {0, 1, 0.2f, 1.0f, 0},
                                          {0, 1, 0.3f, 1.0f / 60, 40},
                                          {2, 0, 0.5f, 0.1f, -30}}) {
    SCOPED_TRACE(::testing::Message() << c.start << " -> " << c.target << " smooth " << c.smoothTime << " dt "
                                      << c.deltaTime << " velocity " << c.velocity);
    float value = c.start;
    float velocity = c.velocity;
    // Multiplying by this sign lets the same two assertions serve rising and falling rows.
    const float direction = c.target > c.start ? 1.0f : -1.0f;
    // Ten smooth times plus five spare steps, about 185 for the first row; the spare ones matter
    // when one frame is longer than the smooth time.
    const int steps = static_cast<int>(std::ceil(10 * c.smoothTime / c.deltaTime)) + 5;
    for (int i = 0; i < steps; ++i) {
      // velocity is passed by reference and carries the motion from frame to frame, so it must
      // live outside the loop.
      const float next = MathUtil::smoothDamp(value, c.target, velocity, c.smoothTime, c.deltaTime);
      // A step may stand still but not go back, and the next assertion keeps it from passing the
      // target; both stop the test at the first bad step.
      ASSERT_GE((next - value) * direction, 0.0f) << "step " << i;
      ASSERT_LE((next - c.target) * direction, 0.0f) << "step " << i;
      value = next;
    }
    EXPECT_NEAR(value, c.target, 1e-3f * std::fabs(c.target - c.start));
  }

  // The speed limit holds.
  float value = 0;
  float velocity = 0;
  for (int i = 0; i < 10; ++i) {
    const float next = MathUtil::smoothDamp(value, 100, velocity, 0.5f, 0.1f, 2.0f);
    // At 2 units per second a step of 0.1 seconds may cover 0.2, plus a little for rounding.
    EXPECT_LE(next - value, 2.0f * 0.1f + 1e-4f);
    value = next;
  }
  // On the target but still moving, either way: it stays, or the leftover speed would carry it off.
  for (float v : {10.0f, -10.0f}) {
    velocity = v;
    EXPECT_EQ(MathUtil::smoothDamp(5.0f, 5.0f, velocity, 0.3f, 0.02f), 5.0f);
    EXPECT_EQ(velocity, 0.0f);
  }
  // No time passed (or a clock that went back): nothing moves and the velocity is kept.
  for (float dt : {0.0f, -0.1f}) {
    velocity = 3;
    EXPECT_EQ(MathUtil::smoothDamp(1.0f, 5.0f, velocity, 0.3f, dt), 1.0f);
    EXPECT_EQ(velocity, 3.0f);
  }

  const Vector3 target{3, -4, 12};
  Vector3 position{0, 0, 0};
  // The target is 13 units from the origin, so this starts at 260 units per second.
  Vector3 vel = target * 20.0f;  // fast enough towards it that the spring alone would pass it
  float lastDistance = Vector3::distance(position, target);
  for (int i = 0; i < 300; ++i) {
    position = MathUtil::smoothDamp(position, target, vel, 0.25f, 1.0f / 60);
    const float d = Vector3::distance(position, target);
    ASSERT_LE(d, lastDistance + 1e-6f) << "step " << i;
    // The start is the origin, so target is also the direction of travel; a positive dot product
    // would put the position beyond the plane through the target.
    ASSERT_LE(Vector3::dot(position - target, target), 1e-5f) << "passed the target at step " << i;
    lastDistance = d;
  }
  EXPECT_TRUE(near(position, target, 1e-3f));
  Vector3 moving{1, 2, 3};
  EXPECT_EQ(MathUtil::smoothDamp(target, target, moving, 0.25f, 0.02f), target);
  EXPECT_EQ(moving, Vector3::zero());
  Vector3 still{1, 1, 1};
  // As with scalars, a zero time step must hand back the current position.
  EXPECT_EQ(MathUtil::smoothDamp(Vector3::zero(), target, still, 0.25f, 0.0f), Vector3::zero());
}

TEST(MathTest, MatrixTrsMatchesTheRotationAndInverseUndoesIt) {
  struct Case {
    Vector3 t;
    Vector3 euler;
    Vector3 s;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
      {{1, 2, 3}, {10, 20, 30}, {1, 1, 1}},
      {{-5, 0.5f, 100}, {80, -170, 45}, {2, 0.5f, 3}},
      {{0.1f, 0.2f, 0.3f}, {90, 0, 0}, {0.01f, 0.01f, 0.01f}},
  };
  const Vector3 p{0.7f, -1.1f, 2.3f};
  for (const Case& c : cases) {
    const Quaternion r = Quaternion::fromEuler(c.euler);
    const Matrix4x4 m = Matrix4x4::trs(c.t, r, c.s);
    // The order is scale, rotate, then translate; scaling after the rotation would skew the rows
    // with unequal scales.
    EXPECT_TRUE(near(m.multiplyPoint(p), c.t + r * Vector3::scale(c.s, p), 1e-4f));
    // Directions ignore the translation, so c.t is absent here.
    EXPECT_TRUE(near(m.multiplyVector(p), r * Vector3::scale(c.s, p), 1e-4f));
    const Matrix4x4 inv = m.inverse();
    for (const Matrix4x4& product : {m * inv, inv * m}) {
      for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
          EXPECT_NEAR(product(row, col), row == col ? 1.0f : 0.0f, 1e-4f) << row << "," << col;
    }
    // Undoing a scale of 0.01 multiplies by 100, rounding errors included, hence the wider
    // tolerance.
    EXPECT_TRUE(near(inv.multiplyPoint(m.multiplyPoint(p)), p, 1e-3f));
    // Rotation and translation leave volume alone, so the determinant is the product of the
    // scales: 2 * 0.5 * 3 = 3 in the third row.
    EXPECT_NEAR(m.determinant(), c.s.x * c.s.y * c.s.z, 1e-4f * std::fabs(c.s.x * c.s.y * c.s.z) + 1e-6f);
  }
  // A general (non-TRS) matrix, and a singular one that must not pass for invertible.
  const Matrix4x4 g{{{2, 1, 0, 3}, {0, 1, 4, 1}, {1, 0, 1, 0}, {0.5f, 0, 0, 1}}};
  // The bottom row of g is not {0, 0, 0, 1}, so an inverse that assumes an affine matrix would
  // fail here.
  const Matrix4x4 gi = g.inverse();
  const Matrix4x4 gg = g * gi;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) EXPECT_NEAR(gg(row, col), row == col ? 1.0f : 0.0f, 1e-5f);
  // A scale of 0 on x flattens space and makes the determinant 0; the all-zero matrix is how
  // inverse reports that.
  EXPECT_EQ(Matrix4x4::trs({1, 2, 3}, Quaternion::identity(), {0, 1, 1}).inverse(), Matrix4x4::zero());
  EXPECT_EQ(Matrix4x4::identity().transpose(), Matrix4x4::identity());
}

TEST(MathTest, PoseComposesLikeParentAndChild) {
  const Pose parent{{1, 2, 3}, Quaternion::fromEuler(0, 90, 0)};
  const Pose child{{0, 0, 1}, Quaternion::fromEuler(30, 0, 0)};
  const Pose world = parent * child;
  // The parent's turn of 90 degrees about Y carries the child's {0, 0, 1} to {1, 0, 0}, and adding
  // {1, 2, 3} gives {2, 2, 3}.
  EXPECT_TRUE(near(world.position, {2, 2, 3}));  // one forward of the parent, which faces +X
  EXPECT_TRUE(sameRotation(world.rotation, parent.rotation * child.rotation));
  const Vector3 p{0.5f, -1, 2};
  // The child applies first and the parent second, the same right-to-left order as for
  // quaternions.
  EXPECT_TRUE(near(world.transformPoint(p), parent.transformPoint(child.transformPoint(p))));
  EXPECT_TRUE(near(world.inverseTransformPoint(world.transformPoint(p)), p));
  const Pose back = world.inverse() * world;
  EXPECT_TRUE(near(back.position, Vector3::zero()));
  EXPECT_TRUE(sameRotation(back.rotation, Quaternion::identity()));
  const Matrix4x4 m = Matrix4x4::trs(world.position, world.rotation, Vector3::one());
  // A pose has no scale, so it must agree with a matrix built with a scale of one.
  EXPECT_TRUE(near(m.multiplyPoint(p), world.transformPoint(p)));
}

TEST(MathTest, ColoursConvertToBytesAndBack) {
  struct Case {
    Color in;
    Color32 out;
  };
  // Rounding goes to the nearest byte: 0.5 * 255 = 127.5 becomes 128, 0.2 * 255 is 51, and 0.999 *
  // 255 = 254.7 becomes 255. NaN has to be caught, since converting it to an integer is undefined.
  const std::vector<Case> cases = {
      {Color::white(), {255, 255, 255, 255}},
      {Color::clear(), {0, 0, 0, 0}},
      {Color::gray(), {128, 128, 128, 255}},
      {{2, -1, 0.2f, 0.999f}, {255, 0, 51, 255}},  // clamped and rounded
      {{std::nanf(""), 0, 0, 1}, {0, 0, 0, 255}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.in.toColor32(), c.out);
  // Both ends and the middle, where rounding would first slip; a byte that came back one lower
  // would drift with each conversion.
  for (int v : {0, 1, 127, 128, 254, 255}) {
    const auto b = static_cast<std::uint8_t>(v);
    const Color32 c{b, b, b, b};
    EXPECT_EQ(c.toColor().toColor32(), c);
  }
  EXPECT_EQ(Color::lerp(Color::black(), Color::white(), 0.5f), Color({0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(Color::lerp(Color::red(), Color::blue(), 3), Color::blue());
  // Gray is 0.5, so t = 2 doubles it to 1, while alpha stays at 1 because both ends share it.
  EXPECT_EQ(Color::lerpUnclamped(Color::black(), Color::gray(), 2), Color::white());
}
