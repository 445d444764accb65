/*
 * Drives the hand visuals (ray model, click light and dot) and the input devices behind them from
 * a simulated headset. A test typically writes aim flags and a pinch strength into the headset,
 * runs frames, and reads back what the components left in blend shapes, material properties or
 * their own fields. The fixture creates the support component up front, so the visuals have a hand
 * aim device to read. Frames carry the data, so a changed aim shows nothing until one has run. The
 * distance table is the exception: it calls the solver's static function directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "interface/hands/ClickLightPositionSolver.h"
#include "interface/hands/HandAimDevice.h"
#include "interface/hands/HandAimSupport.h"
#include "interface/hands/HandDotColorTween.h"
#include "interface/hands/HandInput.h"
#include "interface/hands/RayPoseAnima.h"
#include "platform/SimulatedHeadset.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

class HandVisualsTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The headset goes in before the support component exists, so nothing in the scene ever polls
    // the previous backend.
    previous_ = HeadsetBackend::install(&sim);
    scene().create("HandAim").addComponent<HandAimSupport>();
  }
  void TearDown() override {
    // The engine is torn down while the simulated headset is still installed. The other order
    // would let components shut down against a different backend, and leaving it installed would
    // keep a pointer to a member of a finished fixture.
    EngineFixture::TearDown();
    HeadsetBackend::install(previous_);
  }
  void aim(std::uint64_t flags, float strength) {
    // Index 1 is the right hand; index 0 is the left and stays as it was.
    sim.aims[1].status = flags;
    sim.aims[1].strength = strength;
  }
  // The -1 stands for a property that was never written. It lies outside the expected values, so a
  // missing write cannot pass for a strength of 0.
  float clickStrength(Renderer& r) { return r.material().getFloat("_ClickStrength").value_or(-1); }

  SimulatedHeadset sim;
  HeadsetBackend* previous_ = nullptr;
};

TEST_F(HandVisualsTest, RayModelShowsWhileTheAimRayIsValidAndBendsWithThePinch) {
  auto& hand = scene().create("RightHand");
  auto& model = scene().create("PinchRay", &hand).addComponent<SkinnedMeshRenderer>();
  model.setBlendShapeCount(1);
  auto& anima = hand.addComponent<RayPoseAnima>();
  anima.model = &model;
  struct Row {
    std::uint64_t flags;
    float strength;
    bool valid;
    float weight;
  };
  // The weight is the strength times 100, so 0.25 gives 25. The row order matters: the hidden row
  // has strength 0.8 but still expects the 100 written by the row before it. The last row has the
  // AimComputed bit (0x1) clear, and the ray still counts as valid.
  const std::vector<Row> rows = {
      {hxr::AimComputed | hxr::AimRayValid, 0.25f, true, 25},
      {hxr::AimRayValid | hxr::AimIndexPinching, 1.0f, true, 100},
      {hxr::AimComputed, 0.8f, false, 100},  // hidden: the weight is left as it was
      {0x2, 0.0f, true, 0},
  };
  for (const Row& row : rows) {
    aim(row.flags, row.strength);
    frames(1);
    EXPECT_EQ(anima.RayValid(), row.valid) << row.flags;
    EXPECT_EQ(model.object().activeSelf(), row.valid);
    EXPECT_FLOAT_EQ(model.getBlendShapeWeight(0), row.weight);
  }
  // Disabled, the component reads no input; enabled again it reads the hand once more.
  anima.setEnabled(false);
  EXPECT_FALSE(anima.aimFlags.enabled());
  anima.setEnabled(true);
  EXPECT_TRUE(anima.aimFlags.enabled());
}

TEST_F(HandVisualsTest, TheHandAimDeviceCarriesEachHandsFlagsStrengthAndPinch) {
  hxr::HandAimState left{}, right{};
  left.aimStatus = hxr::AimComputed | hxr::AimRayValid | hxr::AimIndexPinching;
  left.touchStrengthRay = 0.75f;
  right.aimStatus = hxr::AimRayTouched;
  const auto s = HandAimDevice::StateOf(left, right);
  EXPECT_EQ(s.leftAimFlags, 0x7);
  EXPECT_TRUE(s.leftPinch);
  EXPECT_FLOAT_EQ(s.leftPinchStrength, 0.75f);
  EXPECT_EQ(s.rightAimFlags, 0x200);
  EXPECT_FALSE(s.rightPinch);  // touching the ray is not pinching
  EXPECT_EQ(HandInput::bindingOf(HandInput::Control::AimFlags, hxr::HandType::HandLeft), "<HandAimDevice>/leftAimFlags");

  // Actions bound to the left hand read the left hand only; a disabled one reads nothing.
  HandInput flags(HandInput::Control::AimFlags, hxr::HandType::HandLeft);
  HandInput pinch(HandInput::Control::Pinch, hxr::HandType::HandLeft);
  flags.enable();
  pinch.enable();
  sim.aims[0].status = hxr::AimRayValid | hxr::AimIndexPinching;
  sim.aims[1].status = hxr::AimComputed;
  frames(1);
  EXPECT_EQ(flags.readInteger(), 0x6);
  EXPECT_TRUE(pinch.isPressed());
  // Changing the hand rebinds the action without switching it off. The next frame therefore reads
  // the right hand's 0x1 instead of the left's 0x6, with no second enable().
  flags.setHand(hxr::HandType::HandRight);
  EXPECT_TRUE(flags.enabled());
  frames(1);
  EXPECT_EQ(flags.readInteger(), 0x1);
  // The left hand is still pinching in the headset here, so the released state can come only from
  // disabling the action.
  pinch.disable();
  frames(1);
  EXPECT_FALSE(pinch.isPressed());
}

TEST_F(HandVisualsTest, DistancePointLineTable) {
  struct Row {
    Vector3 p, a, b, nearest;
    float distance;
  };
  // The projection is clamped to the segment: (3, 0, 0) lies beyond the end, so the nearest point
  // is (1, 0, 0) and the distance 2, not the 0 an endless line would give. With both ends equal
  // there is no direction to project on, and the start point is used.
  const std::vector<Row> rows = {
      {{0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 0}, 1},     // beside the middle
      {{3, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {1, 0, 0}, 2},     // past the end
      {{-2, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {-1, 0, 0}, std::sqrt(2.0f)},  // before the start
      {{0.5f, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {0.5f, 0, 0}, 0},  // on it
      {{1, 1, 1}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, std::sqrt(3.0f)},  // zero length: the start
  };
  for (const Row& r : rows) {
    Vector3 projected;
    EXPECT_NEAR(ClickLightPositionSolver::DistancePointLine(r.p, r.a, r.b, projected), r.distance, 1e-5);
    EXPECT_NEAR((projected - r.nearest).length(), 0.0f, 1e-5);
  }
}

// The index finger along +Y: end at 0, joint 3 at 1, joint 2 at 2; the thumb moves beside it.
TEST_F(HandVisualsTest, ClickLightSitsBetweenTheThumbAndTheNearerIndexSegment) {
  auto& hand = scene().create("Hand");
  auto& renderer = hand.addComponent<Renderer>();
  auto& solver = hand.addComponent<ClickLightPositionSolver>();
  auto& thumb = scene().create("thumb_null", &hand);
  auto& tip = scene().create("index_null", &hand);
  auto& j3 = scene().create("index_3", &hand);
  auto& j2 = scene().create("index_2", &hand);
  tip.transform().setPosition({0, 0, 0});
  j3.transform().setPosition({0, 1, 0});
  j2.transform().setPosition({0, 2, 0});
  solver.thumb_null = &thumb;
  solver.index_null = &tip;
  solver.index_3 = &j3;
  solver.index_2 = &j2;
  struct Row {
    Vector3 thumb;
    Vector3 click;
  };
  // The light sits halfway between the thumb and the nearest point of the two segments. A thumb at
  // (1, 0.5, 0) has (0, 0.5, 0) nearest, which gives (0.5, 0.5, 0).
  const std::vector<Row> rows = {
      {{1, 0.5f, 0}, {0.5f, 0.5f, 0}},    // beside the end segment
      {{1, 1.5f, 0}, {0.5f, 1.5f, 0}},    // beside the next segment
      {{0, -1, 0}, {0, -0.5f, 0}},        // past the fingertip
      {{0, 3, 0}, {0, 2.5f, 0}},          // past joint 2
      {{1, 1, 0}, {0.5f, 1, 0}},          // as far from both: the segment index_3 - index_2
  };
  aim(hxr::AimRayValid, 0.4f);
  for (const Row& r : rows) {
    thumb.transform().setPosition(r.thumb);
    frames(1);
    EXPECT_NEAR((solver.clickPosition - r.click).length(), 0.0f, 1e-5) << r.thumb.x << "," << r.thumb.y;
    EXPECT_EQ(renderer.material().getVector("_ClickPosition"), (Vector4{r.click.x, r.click.y, r.click.z, 1}));
    EXPECT_FLOAT_EQ(*renderer.material().getFloat("_PressIntensity"), 0.4f);
  }
  // The last row's click position cannot show which segment won, because joint 3 is the nearest
  // point of both. The stored segment point can, so this check has to follow that row directly.
  EXPECT_EQ(solver.tpoint1, (Vector3{0, 1, 0}));  // the equal case took the second segment
  // The strength stays at 0.4, so the jump to 1 comes from the pinch flag alone.
  aim(hxr::AimRayValid | hxr::AimIndexPinching, 0.4f);
  frames(1);
  EXPECT_FLOAT_EQ(*renderer.material().getFloat("_PressIntensity"), 1.0f);
}

TEST_F(HandVisualsTest, DotGrowsWithThePinchStrength) {
  auto& dot = scene().create("Dot");
  auto& renderer = dot.addComponent<Renderer>();
  auto& tween = dot.addComponent<HandDotColorTween>();
  tween._pressColor = {0.1f, 0.2f, 0.3f, 1};
  struct Row {
    float strength, expected;
  };
  // The growth is not linear: half strength already gives 0.375, three quarters of the 0.5 at full
  // strength. Without the pinch flag even strength 1 stops at 0.5; the pulse is a separate path.
  for (const Row& r : std::vector<Row>{{0, 0}, {0.5f, 0.375f}, {1, 0.5f}}) {
    aim(hxr::AimRayValid, r.strength);
    frames(1);
    EXPECT_FLOAT_EQ(clickStrength(renderer), r.expected) << r.strength;
  }
  EXPECT_EQ(renderer.material().getColor("_OutColor"), (Color{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_FLOAT_EQ(*renderer.material().getFloat("_MinClose"), 0.7f);
}

TEST_F(HandVisualsTest, PinchPulseFrameByFrameWithTheDefaults) {
  auto& dot = scene().create("Dot");
  auto& renderer = dot.addComponent<Renderer>();
  auto& tween = dot.addComponent<HandDotColorTween>();
  // A frame without the pinch runs first, so written[0] belongs to the first frame that sees it.
  frames(1);
  aim(hxr::AimRayValid | hxr::AimIndexPinching, 1);
  std::vector<float> written;
  for (int i = 0; i < 9; ++i) {
    frames(1);
    written.push_back(clickStrength(renderer));
  }
  EXPECT_FLOAT_EQ(written[0], 0.872f);  // raw 0.778, lifted
  EXPECT_NEAR(written[1], 0.976f, 0.001f);
  for (std::size_t i = 2; i < written.size(); ++i) EXPECT_FLOAT_EQ(written[i], 0.872f) << i;
  EXPECT_TRUE(tween.clicked);
  EXPECT_FLOAT_EQ(*renderer.material().getFloat("_MinClose"), 0.0f);
}

TEST_F(HandVisualsTest, ReleasingBeforeThePulseEndsKeepsItsElapsedTime) {
  auto& dot = scene().create("Dot");
  dot.addComponent<Renderer>();
  auto& tween = dot.addComponent<HandDotColorTween>();
  frames(1);
  aim(hxr::AimRayValid | hxr::AimIndexPinching, 1);
  frames(2);
  const float elapsed = tween.clickTime;
  EXPECT_GT(elapsed, 0.0f);
  aim(hxr::AimRayValid, 0.2f);
  frames(3);
  // Releasing stops the pulse clock but does not rewind it. Three more frames leave clickTime
  // where the pinch ended, and clicked stays false because the pulse never finished.
  EXPECT_FLOAT_EQ(tween.clickTime, elapsed);
  EXPECT_FALSE(tween.clicked);
}

// Settings that would divide 0 by 0 give defined pulse values.
TEST_F(HandVisualsTest, PulseIsDefinedForAMidpointOfOneAndAZeroDuration) {
  auto& dot = scene().create("Dot");
  dot.addComponent<Renderer>();
  auto& tween = dot.addComponent<HandDotColorTween>();
  struct Row {
    float midpoint, duration;
  };
  for (const Row& r : std::vector<Row>{{1, 0.1f}, {1, 0}, {0.3f, 0}, {0, 0.1f}, {0, 0}}) {
    tween.clickAnimationMidpoint = r.midpoint;
    tween.clickAnimationDuration = r.duration;
    // One component serves all the rows, so the pulse state is rewound for each. A clicked left
    // true by one row would satisfy the final check of the next.
    tween.clicked = false;
    tween.clickTime = 0;
    for (int i = 0; i < 12; ++i) {
      frames(1);
      const float v = tween.pulseValue(r.midpoint);
      EXPECT_TRUE(std::isfinite(v)) << r.midpoint << " " << r.duration;
      EXPECT_GE(v, HandDotColorTween::kPulseFloor);
      EXPECT_LE(v, 1.0f);
    }
    EXPECT_TRUE(tween.clicked);
  }
}

}  // namespace
