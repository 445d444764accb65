// The hand and head input devices: their byte layouts decoded through the device layer, the
// hand aim state turned into buttons and strengths, and the support components' devices.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/input/BasicInput.h"
#include "engine/input/InputAction.h"
#include "engine/input/InputSystem.h"
#include "interface/devices/HandSupport.h"
#include "interface/devices/HeadSupport.h"
#include "interface/devices/HeadsetHandDevice.h"
#include "interface/devices/HeadsetHeadDevice.h"
#include "platform/HeadsetBackend.h"
#include "platform/SimulatedHeadset.h"
#include "tests/support/EngineFixture.h"

namespace {

using namespace engine;

class InputDevicesTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    previous_ = HeadsetBackend::install(&sim);
    // No joystick values unless a test pins them.
    sim.pinnedFeatures[0] = std::array<XrFeatureValue, 7>{};
    sim.pinnedFeatures[1] = std::array<XrFeatureValue, 7>{};
  }
  void TearDown() override {
    // The support components shut down while the simulated headset is still installed. It is a
    // member of this fixture, so the previous backend has to be back before the fixture goes.
    EngineFixture::TearDown();
    HeadsetBackend::install(previous_);
  }
  HeadsetHandDevice& handDevice() {
    for (const auto& d : InputSystem::devices())
      if (auto* h = dynamic_cast<HeadsetHandDevice*>(d.get())) return *h;
    // Throwing makes a missing device fail the test at once instead of handing out an invalid
    // reference.
    throw std::runtime_error("no hand device");
  }

  SimulatedHeadset sim;

 private:
  HeadsetBackend* previous_ = nullptr;
};

TEST_F(InputDevicesTest, TheHandRecordsFieldsSitAtTheirOffsetsAndDecodeIntoTheirOwnControls) {
  HeadsetHandDeviceState s;
  // Each number in the record is different, so two swapped fields cannot go unnoticed. They are
  // also exact binary fractions, which allows plain equality after the trip through bytes.
  s.leftConfirm = true;
  s.rightPinch = true;
  s.rightPinchStrength = 0.25f;
  s.leftPinchStrength = 0.5f;
  s.leftJoystick = {0.125f, -0.375f};
  s.rightJoystick = {-0.625f, 0.875f};
  const auto bytes = s.toBytes();
  ASSERT_EQ(bytes.size(), 28u);
  EXPECT_EQ(HeadsetHandDeviceState::kFormat, FourCC::fromText("HAND"));
  struct Field {
    std::size_t offset;
    float value;  // booleans as 0/1
    bool isFloat;
  };
  // Four one-byte booleans come first, then six floats: 4 + 6 * 4 = 28 bytes. Byte 0 is the left
  // confirm and byte 3 the right pinch. The strengths are stored right before left (offsets 4 and
  // 8), whereas the joysticks are left before right (12 and 20).
  const Field fields[] = {{0, 1, false},       {1, 0, false},        {2, 0, false},    {3, 1, false},
                          {4, 0.25f, true},    {8, 0.5f, true},      {12, 0.125f, true}, {16, -0.375f, true},
                          {20, -0.625f, true}, {24, 0.875f, true}};
  for (const auto& f : fields) {
    if (f.isFloat) {
      EXPECT_EQ(StateBytes::getFloat(bytes, f.offset), f.value) << f.offset;
    } else {
      EXPECT_EQ(bytes[f.offset], static_cast<std::uint8_t>(f.value)) << f.offset;
    }
  }

  // Through the layer: the device polls the (simulated) vendor and the layer decodes its record.
  auto* device = InputSystem::addDevice(HeadsetHandDevice::kLayoutName);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->displayName(), "Headset Hand Device");
  EXPECT_EQ(device->stateFormat(), HeadsetHandDeviceState::kFormat);
  // The left hand is strong enough to confirm (0.95 is above 0.9) but does not touch the ray,
  // while the right touches it at only 0.25. Each hand thus sets just one of its two buttons,
  // which shows that confirm and pinch are decided separately.
  sim.aims[0] = {hxr::AimComputed, 0.95f};
  sim.aims[1] = {hxr::AimRayTouched, 0.25f};
  // The first pinned feature value of each hand supplies its joystick axes.
  sim.pinnedFeatures[0]->at(0) = {0.125f, -0.375f, false};
  sim.pinnedFeatures[1]->at(0) = {-0.625f, 0.875f, false};
  frames(1);
  auto& h = dynamic_cast<HeadsetHandDevice&>(*device);
  EXPECT_TRUE(h.leftConfirm()->isPressed());
  EXPECT_FALSE(h.rightConfirm()->isPressed());
  EXPECT_FALSE(h.leftPinch()->isPressed());
  EXPECT_TRUE(h.rightPinch()->isPressed());
  EXPECT_EQ(h.rightPinchStrength()->readValue(), 0.25f);
  EXPECT_EQ(h.leftPinchStrength()->readValue(), 0.95f);
  EXPECT_EQ(h.leftJoystick()->readValue(), (Vector2{0.125f, -0.375f}));
  EXPECT_EQ(h.rightJoystick()->readValue(), (Vector2{-0.625f, 0.875f}));
  // The raw record as the layer holds it, field by field.
  const auto& state = device->currentState();
  EXPECT_EQ(state[0], 1);
  EXPECT_EQ(state[1], 0);
  EXPECT_EQ(state[2], 0);
  EXPECT_EQ(state[3], 1);
  EXPECT_EQ(StateBytes::getFloat(state, 4), 0.25f);
  EXPECT_EQ(StateBytes::getFloat(state, 8), 0.95f);
  EXPECT_EQ(h.leftJoystick()->displayName(), "leftJoystick");
}

TEST_F(InputDevicesTest, TheHeadRecordsTwoBytesAreConfirmAndCancel) {
  HeadsetHeadDeviceState s;
  // With only cancel set, the bytes 0 and 1 show the order: confirm first, then cancel.
  s.cancel = true;
  const auto bytes = s.toBytes();
  ASSERT_EQ(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 1);
  EXPECT_EQ(HeadsetHeadDeviceState::kFormat, FourCC::fromText("HEAD"));

  scene().create("Support").addComponent<HeadSupport>();
  frames(1);
  ASSERT_EQ(InputSystem::devices().size(), 1u);
  auto& head = dynamic_cast<HeadsetHeadDevice&>(*InputSystem::devices()[0]);
  EXPECT_EQ(head.displayName(), "Headset Head Device");
  // Confirm follows a key and cancel a named button. The key is released before "Cancel" is
  // pressed, so the second round also shows confirm going back up.
  BasicInput::setKey(BasicInput::kJoystickButton0, true);
  frames(1);
  EXPECT_TRUE(head.confirm()->isPressed());
  EXPECT_FALSE(head.cancel()->isPressed());
  BasicInput::setKey(BasicInput::kJoystickButton0, false);
  BasicInput::setButton("Cancel", true);
  frames(1);
  EXPECT_FALSE(head.confirm()->isPressed());
  EXPECT_TRUE(head.cancel()->isPressed());
}

TEST_F(InputDevicesTest, AimStatesBecomeConfirmPinchAndStrength) {
  scene().create("Support").addComponent<HandSupport>();
  frames(1);
  HeadsetHandDevice& hand = handDevice();
  struct Case {
    std::uint64_t leftStatus;
    float leftStrength;
    std::uint64_t rightStatus;
    float rightStrength;
    bool leftConfirm, leftPinch, rightConfirm, rightPinch;
  };
  // This is the smallest float above 0.9f, so together with the row at exactly 0.9 it pins the
  // comparison as strictly greater.
  const float justAbove = std::nextafter(0.9f, 1.0f);
  const Case cases[] = {
      {0, 0.9f, 0, 0, false, false, false, false},                 // exactly 0.9: no confirm
      {0, justAbove, 0, 0, true, false, false, false},             // any larger value confirms
      {hxr::AimRayTouched, 0.5f, 0, 0, false, true, false, false}, // pinch without confirm
      {0, 0, hxr::AimRayTouched, 1.0f, false, false, true, true},
      {hxr::AimIndexPinching | hxr::AimComputed, 0.2f, 0, 0, false, false, false, false},  // only the touch flag pinches
      {0, 0, 0, 0, false, false, false, false},                    // no hands
  };
  // The same device runs through all the rows, so each also checks that the previous state is
  // cleared. The right hand's confirm and pinch from the fourth row must be gone in the fifth.
  for (const auto& c : cases) {
    sim.aims[0] = {c.leftStatus, c.leftStrength};
    sim.aims[1] = {c.rightStatus, c.rightStrength};
    frames(1);
    EXPECT_EQ(hand.leftConfirm()->isPressed(), c.leftConfirm) << c.leftStrength;
    EXPECT_EQ(hand.leftPinch()->isPressed(), c.leftPinch);
    EXPECT_EQ(hand.rightConfirm()->isPressed(), c.rightConfirm);
    EXPECT_EQ(hand.rightPinch()->isPressed(), c.rightPinch);
    // The strengths pass through unchanged, without rounding or a dead zone, so they are compared
    // exactly.
    EXPECT_EQ(hand.leftPinchStrength()->readValue(), c.leftStrength);
    EXPECT_EQ(hand.rightPinchStrength()->readValue(), c.rightStrength);
  }
}

// A vendor whose right-hand query fails and, as a failing call may, leaves the record as it was.
bool leftPinchesRightFails(hxr::HandType hand, hxr::HandAimState& state) {
  // Returning before the state is touched leaves in it whatever the caller had there. That exposes
  // a caller that reuses the left hand's record for the right.
  if (hand == hxr::HandType::HandRight) return false;
  state.aimStatus = hxr::AimComputed | hxr::AimRayTouched;
  state.touchStrengthRay = 1.0f;
  return true;
}

TEST_F(InputDevicesTest, AFailedQueryOfOneHandDoesNotMirrorTheOther) {
  // The left hand reports a touch at full strength. If ReadState used the record after a failed
  // query, or shared one between the hands, the right would show the same pinch and 1.0 instead of
  // false and 0.
  const HeadsetHandDeviceState s = HeadsetHandDevice::ReadState(&leftPinchesRightFails);
  EXPECT_TRUE(s.leftPinch);
  EXPECT_TRUE(s.leftConfirm);
  EXPECT_EQ(s.leftPinchStrength, 1.0f);
  EXPECT_FALSE(s.rightPinch);
  EXPECT_FALSE(s.rightConfirm);
  EXPECT_EQ(s.rightPinchStrength, 0.0f);
}

TEST_F(InputDevicesTest, BindingsReadAPinchLikeAButton) {
  scene().create("Support").addComponent<HandSupport>();
  InputAction pinch("pinch", InputAction::Type::Button, "<HeadsetHandDevice>/rightPinch");
  // The action is enabled before any hand device exists, as the support component adds its device
  // only in the first frame. The binding must pick it up then, without being enabled again.
  pinch.enable();
  int performed = 0;
  pinch.performed.addListener([&](InputAction&) { ++performed; });
  frames(1);
  EXPECT_EQ(pinch.controls().size(), 1u) << "the device added later is bound";
  sim.aims[1] = {hxr::AimRayTouched, 0.7f};
  frames(1);
  EXPECT_TRUE(pinch.wasPressedThisFrame());
  sim.aims[0] = {hxr::AimRayTouched, 0.7f};
  sim.aims[1] = {0, 0.0f};
  frames(1);
  EXPECT_FALSE(pinch.isPressed()) << "the left hand's pinch is not the right's";
  // One press gives one call: neither releasing the right hand nor the left hand's pinch adds
  // another.
  EXPECT_EQ(performed, 1);
}

TEST_F(InputDevicesTest, EachSupportKeepsADeviceAndRemovesTheFirstMatchingOneWhenDestroyed) {
  auto& first = scene().create("First").addComponent<HandSupport>();
  frames(1);
  ASSERT_EQ(InputSystem::devices().size(), 1u);
  EXPECT_EQ(InputSystem::devices()[0]->description(), HandSupport::description());
  EXPECT_EQ(InputSystem::devices()[0]->layoutName(), "HeadsetHandDevice");
  scene().create("Second").addComponent<HandSupport>();
  frames(1);
  ASSERT_EQ(InputSystem::devices().size(), 2u);
  InputDevice* older = InputSystem::devices()[0].get();
  // The two devices have equal descriptions, so only the address tells which one is left after the
  // removal.
  InputDevice* newer = InputSystem::devices()[1].get();
  (void)older;
  scene().destroy(first.object());
  frames(1);
  ASSERT_EQ(InputSystem::devices().size(), 1u);
  EXPECT_EQ(InputSystem::devices()[0].get(), newer);
  // A device that only looks alike (another product) is not taken for it.
  InputDeviceDescription other = HandSupport::description();
  other.product = "Other";
  ASSERT_NE(InputSystem::addDevice(other), nullptr);
  // Both remaining devices are hand devices, and the support has to pick its own by the full
  // description. Matching on the layout alone could remove the "Other" one.
  scene().destroy(*scene().find("Second"));
  frames(1);
  ASSERT_EQ(InputSystem::devices().size(), 1u);
  EXPECT_EQ(InputSystem::devices()[0]->description().product, "Other");
}

TEST_F(InputDevicesTest, LayoutsAreRegisteredAtStartUpUnderTheClassNames) {
  // No support component is created here, so the layouts must already be registered without one.
  // Their sizes must equal the lengths of the records' toBytes(), 28 and 2, for the layer to
  // decode them.
  EXPECT_NE(InputSystem::findLayout("HeadsetHandDevice"), nullptr);
  EXPECT_NE(InputSystem::findLayout("HeadsetHeadDevice"), nullptr);
  EXPECT_EQ(InputSystem::findLayout("HeadsetHandDevice")->stateSize, 28u);
  EXPECT_EQ(InputSystem::findLayout("HeadsetHeadDevice")->stateSize, 2u);
}

}  // namespace
