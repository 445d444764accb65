// The device-input layer: layouts and matchers, devices made from descriptions, state events as
// bytes, control decoding, and actions bound to control paths.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "engine/input/InputAction.h"
#include "engine/input/InputSystem.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::FourCC;
using engine::InputAction;
using engine::InputControlKind;
using engine::InputSystem;
using engine::StateBytes;
using engine::Vector2;

// A pad whose record packs two buttons into one byte, then a float, an integer and a 2D vector.
struct PadState {
  static constexpr FourCC kFormat{'T', 'P', 'A', 'D'};
  // Two floats from byte 12 end at byte 20. Bytes 1 to 3 belong to no control; they keep the
  // fields after them on multiples of four.
  static constexpr std::size_t kSize = 20;
  bool south = false;   // byte 0, bit 0
  bool north = false;   // byte 0, bit 3
  float trigger = 0;    // 4
  std::int32_t dial = 0;  // 8
  Vector2 stick{0, 0};  // 12

  // Each entry gives name, display name, kind, byte offset and bit. The offsets and bits must
  // agree with toBytes(), or a control reads another field's bytes.
  static std::vector<engine::InputControlLayout> controls() {
    return {{"south", "", InputControlKind::Button, 0, 0},
            {"north", "", InputControlKind::Button, 0, 3},
            {"trigger", "", InputControlKind::Axis, 4, 0},
            {"dial", "", InputControlKind::Integer, 8, 0},
            {"stick", "Stick", InputControlKind::Vector2, 12, 0}};
  }
  // Starts from all zeros, so the unused bytes are fixed too. Bit 3 has the value 8: south and
  // north together make byte 0 equal to 9. The cast keeps the bit pattern of a negative dial, so
  // -123456 survives the trip.
  std::array<std::uint8_t, kSize> toBytes() const {
    std::array<std::uint8_t, kSize> b{};
    b[0] = static_cast<std::uint8_t>((south ? 1 : 0) | (north ? 8 : 0));
    StateBytes::putFloat(b, 4, trigger);
    StateBytes::putUInt32(b, 8, static_cast<std::uint32_t>(dial));
    StateBytes::putFloat(b, 12, stick.x);
    StateBytes::putFloat(b, 16, stick.y);
    return b;
  }
};

class TestPad : public engine::InputDevice {
 public:
  using State = PadState;
  static constexpr const char* kDisplayName = "Test Pad";
  // Null until finishSetup() has looked the control up; it points at a control of the device and
  // does not own it.
  engine::ButtonControl* south = nullptr;

 protected:
  void finishSetup() override { south = &getControl<engine::ButtonControl>("south"); }
};

// A device polled before every update, as devices fed by a vendor call are.
class PolledPad : public TestPad, public engine::InputUpdateCallbackReceiver {
 public:
  // Static because the input system constructs the device itself; a test sets the next record here
  // without needing the object. SetUp clears it, as it would otherwise carry over to the next
  // test.
  static inline PadState next;
  static inline int polls = 0;
  void onBeforeInputUpdate() override {
    ++polls;
    // Queued just before the update, so the record is decoded in the same frame in which it was
    // polled.
    InputSystem::queueStateEvent(*this, next);
  }
};

class InputSystemTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Layouts outlive an engine, so registering here for each test also puts back the matcher that
    // another test replaced.
    InputSystem::registerLayout<TestPad>("TestPad", engine::InputDeviceMatcher::withInterface("^TestPadAPI$"));
    InputSystem::registerLayout<PolledPad>("PolledPad");
    PolledPad::next = {};
    PolledPad::polls = 0;
  }
  engine::InputDevice& addPad() {
    auto* d = InputSystem::addDevice(engine::InputDeviceDescription{.interfaceName = "TestPadAPI", .product = "Pad"});
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a reference.
    EXPECT_NE(d, nullptr);
    return *d;
  }
  // Only queues the record; controls show it after the next frames() call.
  void send(engine::InputDevice& d, const PadState& s) { ASSERT_TRUE(InputSystem::queueStateEvent(d, s)); }
};

TEST_F(InputSystemTest, EachFieldOfTheRecordDecodesIntoItsOwnControl) {
  auto& pad = addPad();
  EXPECT_EQ(pad.layoutName(), "TestPad");
  EXPECT_EQ(pad.displayName(), "Test Pad");
  struct Case {
    PadState state;
    bool south, north;
    float trigger;
    std::int32_t dial;
    Vector2 stick;
  };
  // Each row moves a single field away from rest, so a control that reads the wrong bytes or bit
  // shows up as a change where none is expected.
  const Case cases[] = {
      {{true, false, 0, 0, {0, 0}}, true, false, 0, 0, {0, 0}},
      {{false, true, 0, 0, {0, 0}}, false, true, 0, 0, {0, 0}},
      {{false, false, 0.25f, 0, {0, 0}}, false, false, 0.25f, 0, {0, 0}},
      {{false, false, 0, -123456, {0, 0}}, false, false, 0, -123456, {0, 0}},
      {{false, false, 0, 0, {-0.5f, 0.75f}}, false, false, 0, 0, {-0.5f, 0.75f}},
  };
  for (const auto& c : cases) {
    send(pad, c.state);
    frames(1);
    EXPECT_EQ(pad.getControl<engine::ButtonControl>("south").isPressed(), c.south);
    EXPECT_EQ(pad.getControl<engine::ButtonControl>("north").isPressed(), c.north);
    EXPECT_EQ(pad.getControl<engine::AxisControl>("trigger").readValue(), c.trigger);
    EXPECT_EQ(pad.getControl<engine::IntegerControl>("dial").readValue(), c.dial);
    EXPECT_EQ(pad.getControl<engine::Vector2Control>("stick").readValue(), c.stick);
  }
  EXPECT_EQ(pad.tryGetControl("stick")->displayName(), "Stick");
  EXPECT_EQ(pad.tryGetControl("south")->path(), "<TestPad>/south");
  // The control exists but is a button, so asking for an axis throws. tryGetControl, asked for an
  // unknown name, returns null instead.
  EXPECT_THROW(pad.getControl<engine::AxisControl>("south"), std::logic_error);
  EXPECT_EQ(pad.tryGetControl("east"), nullptr);
}

TEST_F(InputSystemTest, ButtonEdgesLastOneFrameAndStateHoldsWithoutEvents) {
  auto& pad = addPad();
  auto* typed = dynamic_cast<TestPad*>(&pad);
  ASSERT_NE(typed, nullptr);
  ASSERT_NE(typed->south, nullptr);
  send(pad, {.south = true});
  frames(1);
  EXPECT_TRUE(typed->south->wasPressedThisFrame());
  frames(1);  // no event: the state holds, the edge is gone
  EXPECT_TRUE(typed->south->isPressed());
  EXPECT_FALSE(typed->south->wasPressedThisFrame());
  // A record with everything at rest is what releases the button; leaving events out would keep it
  // pressed.
  send(pad, {});
  frames(1);
  EXPECT_TRUE(typed->south->wasReleasedThisFrame());
}

TEST_F(InputSystemTest, DescriptionsFindTheirLayoutThroughMatchers) {
  auto* none = InputSystem::addDevice(engine::InputDeviceDescription{.interfaceName = "OtherAPI"});
  EXPECT_EQ(none, nullptr);
  EXPECT_TRUE(loggedContains("No layout matches the input device \"OtherAPI\"", engine::LogType::Warning));
  // The pattern is anchored here, so a longer name does not match.
  EXPECT_EQ(InputSystem::addDevice(engine::InputDeviceDescription{.interfaceName = "TestPadAPIx"}), nullptr);

  auto& a = addPad();
  auto& b = addPad();
  EXPECT_NE(a.deviceId(), b.deviceId());
  EXPECT_EQ(InputSystem::devices().size(), 2u);
  EXPECT_EQ(a.description().product, "Pad");
  InputSystem::removeDevice(a);
  ASSERT_EQ(InputSystem::devices().size(), 1u);
  EXPECT_EQ(InputSystem::devices()[0].get(), &b);
  // A layout registered again replaces the old one, matcher and all.
  InputSystem::registerLayout<TestPad>("TestPad", engine::InputDeviceMatcher::withInterface("Renamed"));
  EXPECT_EQ(InputSystem::addDevice(engine::InputDeviceDescription{.interfaceName = "TestPadAPI"}), nullptr);
  // This pattern has no anchors, so it also matches the longer name RenamedAPI, while TestPadAPI
  // no longer finds a layout.
  EXPECT_NE(InputSystem::addDevice(engine::InputDeviceDescription{.interfaceName = "RenamedAPI"}), nullptr);
}

TEST_F(InputSystemTest, EventsThatDoNotFitTheirDeviceAreDropped) {
  auto& pad = addPad();
  const auto good = PadState{.south = true}.toBytes();
  ASSERT_TRUE(InputSystem::queueStateEvent(pad, FourCC::fromText("HAND"), good));
  // One byte short, 19 of 20. This event and the one with the wrong format are accepted into the
  // queue and dropped only in the update, which is why both count as dropped.
  ASSERT_TRUE(InputSystem::queueStateEvent(pad, PadState::kFormat, std::span(good.data(), good.size() - 1)));
  std::array<std::uint8_t, engine::InputStateEvent::kMaxStateBytes + 1> huge{};
  // Too large for an event at all, so it is refused on the spot and does not add to the dropped
  // count.
  EXPECT_FALSE(InputSystem::queueStateEvent(pad, PadState::kFormat, huge));
  frames(1);
  EXPECT_EQ(InputSystem::droppedEventCount(), 2u);
  EXPECT_FALSE(pad.getControl<engine::ButtonControl>("south").isPressed());

  // An event queued for a device that is gone by the update is ignored.
  auto& other = addPad();
  send(other, {.south = true});
  InputSystem::removeDevice(other);
  frames(1);
  // Unchanged: an event whose device has gone leaves the queue without being counted as dropped.
  EXPECT_EQ(InputSystem::droppedEventCount(), 2u);
  EXPECT_EQ(InputSystem::queuedEventCount(), 0u);
}

TEST_F(InputSystemTest, PolledDevicesQueueTheirStateBeforeEachUpdateStampedWithFrameTime) {
  auto* d = InputSystem::addDevice("PolledPad");
  ASSERT_NE(d, nullptr);
  PolledPad::next.trigger = 0.5f;
  frames(3, 0.25);
  EXPECT_EQ(PolledPad::polls, 3);
  EXPECT_EQ(d->getControl<engine::AxisControl>("trigger").readValue(), 0.5f);
  // Three frames of 0.25 s put the last poll at 0.75 s, so the event carries the time of the frame
  // in which it was queued.
  EXPECT_DOUBLE_EQ(d->lastUpdateTime(), 0.75);
}

TEST_F(InputSystemTest, ButtonActionFollowsAnyBoundControlAndEndsWithItsOwner) {
  auto& pad = addPad();
  int performed = 0, canceled = 0;
  // Held by pointer so that the test can destroy the action while the engine is still running.
  auto action = std::make_unique<InputAction>("confirm", InputAction::Type::Button, "<TestPad>/south");
  action->addBinding("*/north");
  action->performed.addListener([&](InputAction&) { ++performed; });
  action->canceled.addListener([&](InputAction&) { ++canceled; });
  send(pad, {.south = true});
  frames(1);
  EXPECT_FALSE(action->isPressed()) << "a disabled action reads nothing";
  action->enable();
  EXPECT_EQ(action->controls().size(), 2u);
  // No new event is needed: the south button is still held from before enable(), and the action's
  // first update sees it as a fresh press.
  frames(1);
  EXPECT_TRUE(action->isPressed());
  EXPECT_TRUE(action->wasPressedThisFrame());
  send(pad, {.north = true});  // south up, north down in the same record: still pressed, no edge
  frames(1);
  EXPECT_TRUE(action->isPressed());
  EXPECT_FALSE(action->wasPressedThisFrame());
  EXPECT_EQ(action->activeControl()->name(), "north");
  send(pad, {});
  frames(1);
  EXPECT_TRUE(action->wasReleasedThisFrame());
  // One press and one release, although two buttons took part: the change from south to north kept
  // the action pressed throughout.
  EXPECT_EQ(performed, 1);
  EXPECT_EQ(canceled, 1);

  // A device added later is picked up; one removed is forgotten before anything reads it.
  auto& second = addPad();
  // Two bindings on each of two pads make four controls; removing one pad leaves two.
  EXPECT_EQ(action->controls().size(), 4u);
  InputSystem::removeDevice(pad);
  EXPECT_EQ(action->controls().size(), 2u);
  send(second, {.south = true});
  frames(1);
  EXPECT_EQ(performed, 2);
  // Destroying the action ends its part in the updates.
  action.reset();
  send(second, {});
  frames(1);
  // The release just sent would have raised canceled a second time if the action still took part.
  EXPECT_EQ(canceled, 1);
}

TEST_F(InputSystemTest, ValueActionsReadFloatsIntegersAndVectors) {
  auto& pad = addPad();
  InputAction trigger("trigger", InputAction::Type::Value, "<TestPad>/trigger");
  InputAction dial("dial", InputAction::Type::Value, "<TestPad>/dial");
  InputAction stick("stick", InputAction::Type::Value, "<TestPad>/stick");
  InputAction bad("bad", InputAction::Type::Value, "TestPad.trigger");
  int stickPerformed = 0, stickCanceled = 0;
  stick.performed.addListener([&](InputAction&) { ++stickPerformed; });
  stick.canceled.addListener([&](InputAction&) { ++stickCanceled; });
  for (InputAction* a : {&trigger, &dial, &stick, &bad}) a->enable();
  EXPECT_TRUE(loggedContains("Input binding TestPad.trigger is not a control path", engine::LogType::Warning));
  EXPECT_TRUE(bad.controls().empty());

  send(pad, {.trigger = 0.75f, .dial = 7, .stick = {0.6f, 0.8f}});
  frames(1);
  EXPECT_EQ(trigger.readFloat(), 0.75f);
  EXPECT_EQ(dial.readInteger(), 7);
  EXPECT_EQ(stick.readVector2(), (Vector2{0.6f, 0.8f}));
  // The same length in another direction is a new value.
  send(pad, {.stick = {0.8f, 0.6f}});
  frames(1);
  send(pad, {});
  frames(1);
  // The first record and the change of direction count as performed. The record at rest raises
  // canceled instead.
  EXPECT_EQ(stickPerformed, 2);
  EXPECT_EQ(stickCanceled, 1);
  EXPECT_EQ(stick.readVector2(), (Vector2{0, 0}));
  EXPECT_EQ(bad.readFloat(), 0.0f);
}

// An action bound to several controls reads the one pushed furthest from rest, whichever way.
TEST_F(InputSystemTest, AValueActionReadsItsStrongestControlByMagnitude) {
  struct Case {
    float first, second;
    float expected;
  };
  // The sign is kept and only the comparison ignores it: with 0.5 and -0.8 the second is further
  // from rest, so the action reads -0.8.
  const Case cases[] = {{-0.8f, 0.0f, -0.8f}, {0.0f, -0.8f, -0.8f}, {0.5f, -0.8f, -0.8f}, {-0.3f, 0.6f, 0.6f}};
  auto& first = addPad();
  auto& second = addPad();
  InputAction trigger("trigger", InputAction::Type::Value, "<TestPad>/trigger");
  trigger.enable();
  ASSERT_EQ(trigger.controls().size(), 2u);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " and " << c.second);
    send(first, {.trigger = c.first});
    // Both pads get a record in each round, because a pad without one would keep its value from
    // the round before.
    send(second, {.trigger = c.second});
    frames(1);
    EXPECT_EQ(trigger.readFloat(), c.expected);
    EXPECT_TRUE(trigger.isPressed());
  }
}

TEST_F(InputSystemTest, LayoutsWhoseControlsLeaveTheRecordAreRefused) {
  engine::InputDeviceLayout layout;
  layout.name = "Broken";
  layout.format = FourCC::fromText("BRKN");
  layout.stateSize = 4;
  // A vector takes two floats, so it needs bytes 0 to 7 of a record that has only 4.
  layout.controls = {{"wide", "", InputControlKind::Vector2, 0, 0}};
  EXPECT_THROW(InputSystem::registerLayout(layout), std::logic_error);
  // Byte 3 is the last one inside the record, but the bits of a byte run from 0 to 7, so bit 8
  // lies outside it.
  layout.controls = {{"bit", "", InputControlKind::Button, 3, 8}};
  EXPECT_THROW(InputSystem::registerLayout(layout), std::logic_error);
  // A refused layout leaves nothing behind under its name.
  EXPECT_EQ(InputSystem::findLayout("Broken"), nullptr);
}

TEST_F(InputSystemTest, ANewEngineStartsWithoutDevicesButKeepsLayouts) {
  addPad();
  restart();
  EXPECT_TRUE(InputSystem::devices().empty());
  EXPECT_NE(InputSystem::findLayout("TestPad"), nullptr);
  EXPECT_EQ(FourCC::fromText("HAND"), (FourCC{'H', 'A', 'N', 'D'}));
  // EXPECT_STREQ reads up to a terminating zero, so text() has to supply one after the four
  // characters.
  EXPECT_STREQ(FourCC::fromText("HEAD").text().data(), "HEAD");
}

}  // namespace
