/*
 * Drives InputMgr and FollowCamera frame by frame against a simulated headset and checks the
 * events, stored states and ray hits that come out. The fixture installs a filtering wrapper
 * around the simulated backend; a test writes feature values or silences a feature, runs frames(n)
 * and compares what its listeners collected. Where buttons or axes are involved, one frame runs
 * before anything is pressed, because the devices are acquired in it. Side 0 is the left hand and
 * side 1 the right wherever an array is indexed.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "interface/controls/FollowCamera.h"
#include "interface/controls/InputMgr.h"
#include "platform/SimulatedHeadset.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

// Takes the length of the difference, so the error over the three axes together must stay below
// 0.0001. Rotated vectors carry rounding errors that an exact comparison could trip over.
bool near3(const Vector3& a, const Vector3& b) { return (a - b).length() < 1e-4f; }

// A headset whose controllers can also stop reporting single features: the simulated one, with
// its feature reads filtered.
class SilentFeatureHeadset : public HeadsetBackend {
 public:
  SimulatedHeadset inner;
  // Pairs in this set get no reading at all; with the set empty the wrapper behaves exactly like
  // inner.
  std::set<std::pair<XrNode, XrFeature>> silent;
  // Returns false without asking inner and leaves value untouched. This is a feature that gives no
  // reading on a connected controller, which is a different case from controllerConnected being
  // false.
  bool readFeature(XrNode node, XrFeature feature, XrFeatureValue& value) override {
    if (silent.contains({node, feature})) return false;
    return inner.readFeature(node, feature, value);
  }
  // From here on each override passes its arguments, output references included, straight to
  // inner, so results and state are those of the simulated headset.
  double predictedDisplayTime() override { return inner.predictedDisplayTime(); }
  std::vector<hxr::TrackerDevice> trackerDevices() override { return inner.trackerDevices(); }
  hxr::TrackerPose trackerPose(const std::string& s, std::int64_t t) override { return inner.trackerPose(s, t); }
  RGBCameraParamsNew cameraParametersNew(int w, int h) override { return inner.cameraParametersNew(w, h); }
  int predictedMainSensorState(hxr::SensorState& s, int& f) override { return inner.predictedMainSensorState(s, f); }
  Vector3 controllerPredictPosition(hxr::ControllerDevice c, double t) override { return inner.controllerPredictPosition(c, t); }
  Quaternion controllerPredictRotation(hxr::ControllerDevice c, double t) override { return inner.controllerPredictRotation(c, t); }
  hxr::ControllerDeviceType controllerDeviceType() override { return inner.controllerDeviceType(); }
  bool focusState() override { return inner.focusState(); }
  hxr::ActiveInputDevice activeInputDevice() override { return inner.activeInputDevice(); }
  bool jointLocations(hxr::HandType h, hxr::HandJointLocations& l) override { return inner.jointLocations(h, l); }
  bool aimState(hxr::HandType h, hxr::HandAimState& s) override { return inner.aimState(h, s); }
  int bodyTrackingSupported(bool& s) override { return inner.bodyTrackingSupported(s); }
  int startBodyTracking(hxr::BodyJointSet j, const hxr::BodyTrackingBoneLength& b) override { return inner.startBodyTracking(j, b); }
  int stopBodyTracking() override { return inner.stopBodyTracking(); }
  int bodyTrackingState(bool& t, hxr::BodyTrackingStatus& s) override { return inner.bodyTrackingState(t, s); }
  int bodyTrackingData(const hxr::BodyTrackingGetDataInfo& i, hxr::BodyTrackingData& d) override { return inner.bodyTrackingData(i, d); }
  int checkMotionTrackerNumber(hxr::MotionTrackerNum n) override { return inner.checkMotionTrackerNumber(n); }
  int startMotionTrackerCalibApp() override { return inner.startMotionTrackerCalibApp(); }
  std::vector<hxr::MotionTrackerEvent> takeMotionTrackerEvents() override { return inner.takeMotionTrackerEvents(); }
  int motionTrackerLocation(std::int64_t id, hxr::MotionTrackerLocation& l, bool& v) override {
    return inner.motionTrackerLocation(id, l, v);
  }
  int eyeTrackingState(bool& t, hxr::EyeTrackingState& s) override { return inner.eyeTrackingState(t, s); }
  bool combinedEyeGaze(Vector3& d) override { return inner.combinedEyeGaze(d); }
};

class InputMgrTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The backend that was installed before comes back as the return value and is kept for
    // TearDown.
    previous_ = HeadsetBackend::install(&sim);
    // Every feature held at rest, so only what a test presses is pressed.
    for (int side = 0; side < 2; ++side)
      for (auto& f : sim.inner.featureOverrides[side]) f = XrFeatureValue{};
  }
  void TearDown() override {
    // The base teardown still runs with sim installed. The earlier backend goes back before sim is
    // destroyed as a member of the fixture; without that the installed pointer would dangle.
    EngineFixture::TearDown();
    HeadsetBackend::install(previous_);
  }
  // The value stays until it is overwritten, so a button remains held over any number of frames
  // until hold(side, feature, false). Both axis values are 0, so a trigger held this way counts as
  // pressed through its flag alone.
  void hold(int side, XrFeature feature, bool pressed) {
    sim.inner.featureOverrides[side][static_cast<std::size_t>(feature)] = XrFeatureValue{0, 0, pressed};
  }
  InputMgr& makeDispatcher() { return scene().create("InputMgr").addComponent<InputMgr>(); }

  SilentFeatureHeadset sim;
  HeadsetBackend* previous_ = nullptr;
};

// One row per frame: what is held, and the events that frame raises.
TEST_F(InputMgrTest, DownHeldUpPerButtonOverAFrameSequence) {
  InputMgr& input = makeDispatcher();
  std::vector<std::string> events;
  // The name is copied into the listener because the parameter is gone once record returns. All
  // listeners append to one vector, so its order is the order in which the events were raised,
  // across buttons and hands.
  const auto record = [&](Event<>& e, std::string name) { e.addListener([&events, name] { events.push_back(name); }); };
  record(input.onRightTriggerDown, "RT down");
  record(input.onRightTriggerHeld, "RT held");
  record(input.onRightTriggerUp, "RT up");
  record(input.onLeftAXButtonDown, "LX down");
  record(input.onLeftAXButtonUp, "LX up");
  record(input.onRightAppButtonDown, "RMenu down");
  frames(1);  // acquires the devices (and already reads the right hand)
  // A first reading of a released button is no change, so it must not raise an Up event.
  EXPECT_TRUE(events.empty());

  struct Row {
    bool trigger, leftPrimary, menu;
    std::vector<std::string> expected;
  };
  // The rows build on each other: each frame is judged against the state the row before left. The
  // trigger goes on, on, on, off and gives Down, Held, Held, Up, so the frames of Down and Up
  // carry no Held. The left button held in the third row and the menu release in the last leave no
  // entry, because no listener records those events.
  const std::vector<Row> rows = {
      {true, false, false, {"RT down"}},
      {true, true, false, {"LX down", "RT held"}},  // left hand first, then right
      {true, true, true, {"RT held", "RMenu down"}},
      {false, false, true, {"LX up", "RT up"}},
      {false, false, false, {}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    hold(1, XrFeature::Trigger, rows[i].trigger);
    hold(0, XrFeature::PrimaryButton, rows[i].leftPrimary);
    hold(1, XrFeature::MenuButton, rows[i].menu);
    events.clear();
    frames(1);
    EXPECT_EQ(events, rows[i].expected) << "frame " << i;
  }
}

TEST_F(InputMgrTest, AnalogTriggerAndGripPressAtHalfWay) {
  InputMgr& input = makeDispatcher();
  int downs = 0, ups = 0;
  input.onLeftGripDown.addListener([&] { ++downs; });
  input.onLeftGripUp.addListener([&] { ++ups; });
  frames(1);
  // The flag stays false here, so only the analog value can press. 0.49 is still released and 0.5
  // already pressed: the limit itself counts as a press.
  sim.inner.featureOverrides[0][static_cast<std::size_t>(XrFeature::Grip)] = XrFeatureValue{0.49f, 0, false};
  frames(1);
  EXPECT_EQ(downs, 0);
  sim.inner.featureOverrides[0][static_cast<std::size_t>(XrFeature::Grip)] = XrFeatureValue{0.5f, 0, false};
  frames(1);
  EXPECT_EQ(downs, 1);
  sim.inner.featureOverrides[0][static_cast<std::size_t>(XrFeature::Grip)] = XrFeatureValue{0.1f, 0, false};
  frames(1);
  EXPECT_EQ(ups, 1);
}

TEST_F(InputMgrTest, SubscribersAddedOrRemovedInsideACallbackTakeEffectFromTheNextEvent) {
  InputMgr& input = makeDispatcher();
  std::vector<std::string> events;
  // Declared before the listener because the lambda captures it by reference; it is read only when
  // the event fires, and by then the assignment has been made.
  Event<>::ListenerId heldId = 0;
  heldId = input.onRightBYButtonHeld.addListener([&] {
    events.push_back("held A");
    input.onRightBYButtonHeld.removeListener(heldId);  // removes itself
    // The callback still uses its captures after removing itself, so the event must keep the
    // running callback alive until it returns.
    input.onRightBYButtonHeld.addListener([&] { events.push_back("held B"); });
  });
  frames(1);
  hold(1, XrFeature::SecondaryButton, true);
  frames(1);  // down
  // The press frame raised Down only, so this is the first Held. "held A" runs and swaps itself
  // for "held B"; if the new listener joined the event already under way, both would be in the
  // list now.
  frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"held A"}));
  frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"held A", "held B"}));
}

TEST_F(InputMgrTest, AButtonThatStopsReportingKeepsItsStateAndRaisesNothing) {
  InputMgr& input = makeDispatcher();
  int downs = 0, ups = 0, helds = 0;
  input.onRightTriggerDown.addListener([&] { ++downs; });
  input.onRightTriggerUp.addListener([&] { ++ups; });
  input.onRightTriggerHeld.addListener([&] { ++helds; });
  frames(1);
  hold(1, XrFeature::Trigger, true);
  frames(1);
  // The button is silenced first and released afterwards, so the release goes unseen. The stored
  // state stays pressed, and a missing reading counts neither as Up nor as Held.
  sim.silent.insert({XrNode::RightHand, XrFeature::Trigger});
  hold(1, XrFeature::Trigger, false);
  frames(3);
  EXPECT_EQ(ups, 0);
  EXPECT_EQ(helds, 0);
  EXPECT_EQ(input.storedPressed(XrNode::RightHand, XrFeature::Trigger), true);
  sim.silent.clear();
  // The first reading after the silence is "released" against a stored "pressed", which gives
  // exactly one Up and no second Down.
  frames(1);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
}

TEST_F(InputMgrTest, AnInvalidRightHandRaisesNothingWhileTheLeftKeepsWorking) {
  InputMgr& input = makeDispatcher();
  int right = 0, left = 0;
  input.onRightAXButtonDown.addListener([&] { ++right; });
  input.onRightJoyStickMove.addListener([&](Vector2) { ++right; });
  input.onLeftAXButtonDown.addListener([&] { ++left; });
  frames(1);
  // The right stick already raised its move event in the acquiring frame, so the count has to
  // start again from zero here.
  right = 0;
  sim.inner.controllerConnected[1] = false;
  hold(1, XrFeature::PrimaryButton, true);
  hold(0, XrFeature::PrimaryButton, true);
  // Three frames with the left button held still give a count of 1, because Down belongs to the
  // change and not to the state.
  frames(3);
  EXPECT_EQ(right, 0);
  EXPECT_EQ(left, 1);
  EXPECT_FALSE(input.deviceValid(XrNode::RightHand));
  sim.inner.controllerConnected[1] = true;
  frames(1);  // acquired again
  EXPECT_TRUE(input.deviceValid(XrNode::RightHand));
  frames(1);
  // A lower bound, since both listeners feed this counter: the stick moves on each frame that is
  // read, and the button still held can add a Down.
  EXPECT_GE(right, 1);
}

TEST_F(InputMgrTest, JoystickMoveFiresEveryFrameAlsoAtRest) {
  InputMgr& input = makeDispatcher();
  std::vector<Vector2> moves;
  input.onLeftJoyStickMove.addListener([&](Vector2 v) { moves.push_back(v); });
  frames(1);
  frames(2);
  sim.inner.featureOverrides[0][static_cast<std::size_t>(XrFeature::Primary2DAxis)] = XrFeatureValue{0.5f, -0.25f, false};
  frames(1);
  // Four frames have run but only three moves are expected: the acquiring frame does not read the
  // left hand yet. Then come two frames at rest and one deflected.
  EXPECT_EQ(moves, (std::vector<Vector2>{{0, 0}, {0, 0}, {0.5f, -0.25f}}));
}

TEST_F(InputMgrTest, ASecondDispatcherRemovesItsOwnObjectAndTheFirstKeepsItsSubscribers) {
  InputMgr& first = makeDispatcher();
  int downs = 0;
  first.onRightTriggerDown.addListener([&] { ++downs; });
  scene().create("Second").addComponent<InputMgr>();
  // The duplicate's object is looked up only after a frame has run. The first dispatcher must stay
  // the instance, or its subscribers would be left on a component that is no longer used.
  frames(1);
  EXPECT_EQ(scene().find("Second"), nullptr);
  EXPECT_EQ(InputMgr::Instance(), &first);
  EXPECT_TRUE(first.object().keptAcrossReload());
  hold(1, XrFeature::Trigger, true);
  frames(1);
  EXPECT_EQ(downs, 1);
  scene().destroy(first.object());
  frames(1);
  EXPECT_EQ(InputMgr::Instance(), nullptr);
}

TEST_F(InputMgrTest, TheRightRayInteractorIsOfferedWithItsHits) {
  InputMgr& input = makeDispatcher();
  auto& ray = scene().create("RightRay").addComponent<XRRayInteractor>();
  input.rightRayInteractor = &ray;
  auto& target = scene().create("Target");
  target.transform().setPosition({0, 0, 2});
  target.addComponent<BoxCollider>();
  frames(1);
  RaycastHit hit;
  ASSERT_TRUE(input.TryGetRightCurrent3DRaycastHit(hit));
  EXPECT_EQ(&hit.collider->object(), &target);
  // The ray starts at the origin and looks along +z. The box is centred at z = 2 and its near face
  // lies half a unit closer, so the hit is at 2 - 0.5 = 1.5.
  EXPECT_NEAR(hit.distance, 1.5f, 1e-4);
  EXPECT_FALSE(input.TryGetLeftCurrent3DRaycastHit(hit));
  RaycastResult result;
  // The target is a collider in the scene and not a panel, so a 3D hit must not show up as a UI
  // hit.
  EXPECT_FALSE(input.TryGetRightCurrentUIRaycastResult(result));
  EXPECT_EQ(input.GetRightRayInteractor(), &ray);
  EXPECT_EQ(input.GetLeftRayInteractor(), nullptr);
  // Turned round, the ray has the box behind it. The next frame must drop the earlier hit and not
  // go on offering it.
  ray.transform().setRotation(Quaternion::lookRotation({0, 0, -1}));
  frames(1);
  EXPECT_FALSE(input.TryGetRightCurrent3DRaycastHit(hit));
}

TEST_F(InputMgrTest, FollowCameraFollowsTurnAndTiltButNotRoll) {
  auto& cam = scene().create("Main Camera");
  // The panel is handed no camera here; the component has to find it on its own.
  auto& follower = scene().create("Panel").addComponent<FollowCamera>();
  cam.transform().setPosition({1, 1.6f, -2});
  cam.transform().setRotation(Quaternion::fromEuler(20, 30, 0));
  frames(1);
  EXPECT_TRUE(near3(follower.transform().position(), {1, 1.6f, -2}));
  EXPECT_TRUE(near3(follower.transform().forward(), cam.transform().forward()));
  EXPECT_NEAR(follower.transform().right().y, 0.0f, 1e-4);  // no roll: the right axis stays level
  cam.transform().setRotation(Quaternion::fromEuler(20, 30, 45));  // roll the head
  frames(1);
  EXPECT_TRUE(near3(follower.transform().forward(), cam.transform().forward()));
  EXPECT_NEAR(follower.transform().right().y, 0.0f, 1e-4);
  // Makes sure the camera really is rolled. Without this the level right axis of the panel would
  // prove nothing.
  EXPECT_GT(std::fabs(cam.transform().right().y), 0.3f);
}

}  // namespace
