// Which pointers are live: the selection as the full table of its inputs, a frame scenario of
// device changes and focus loss, the hide switch, the announcement and the singleton's life.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/xr/XRRayInteractor.h"
#include "interface/pointing/HandController.h"
#include "interface/pointing/InteractionModeManager.h"
#include "interface/pointing/RayHitPoint.h"
#include "platform/HXR_Plugin.h"
#include "platform/HeadsetBackend.h"
#include "platform/SimulatedHeadset.h"
#include "tests/support/EngineFixture.h"

namespace {

using namespace engine;
using hxr::ActiveInputDevice;

// Puts a manager and its five pointer objects on a simulated headset. A test sets the public
// fields of sim, runs frames and compares the string from actives().
class InteractionModeManagerTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    previous_ = HeadsetBackend::install(&sim);
    // Ties the headset to this engine's frame loop, through which focus changes arrive as events.
    // The link belongs to one engine, so a test that restarts the engine has to attach again.
    HeadsetBackend::attachToFrameLoop(eng());
  }
  void TearDown() override {
    // The engine goes down while sim is still installed, and the earlier backend returns before
    // sim is destroyed.
    EngineFixture::TearDown();
    HeadsetBackend::install(previous_);
  }

  // The five interactor objects, each hand with its ray one level down, and the manager.
  void build(bool headHand = true, bool nearField = true) {
    head = &scene().create("Head");
    head->addComponent<XRRayInteractor>();
    left = &scene().create("LeftController");
    left->addComponent<XRRayInteractor>();
    right = &scene().create("RightController");
    right->addComponent<XRRayInteractor>();
    leftHand = &scene().create("LeftHand");
    // The manager is given only the hand objects, so it has to reach the rays below them by
    // itself. The extra "Pose" level means that looking at direct children is not enough.
    leftRay = &scene().create("Ray", &scene().create("Pose", leftHand));
    leftRay->addComponent<XRRayInteractor>();
    rightHand = &scene().create("RightHand");
    rightRay = &scene().create("Ray", &scene().create("Pose", rightHand));
    rightRay->addComponent<XRRayInteractor>();
    origin = &scene().create("XR Origin");
    SceneObject& o = scene().create("Manager");
    // The object stays inactive while the component is added and its links are filled in, so the
    // manager does not start with empty references. Switching it on comes last.
    o.setActive(false);
    manager = &o.addComponent<InteractionModeManager>();
    manager->headController = Ref<SceneObject>(head);
    manager->leftController = Ref<SceneObject>(left);
    manager->rightController = Ref<SceneObject>(right);
    manager->leftHand = Ref<SceneObject>(leftHand);
    manager->rightHand = Ref<SceneObject>(rightHand);
    manager->xrOrigin = Ref<SceneObject>(origin);
    manager->_isAllowHeadHandInteraction = headHand;
    manager->_isAllowNearFieldInteraction = nearField;
    o.setActive(true);
  }

  // "HLRlr|ab": head, controllers, hands (upper case on), then the rays below the hands.
  std::string actives() const {
    // Reads the object's own switch and not that of its parents. A ray can therefore show as on
    // while the hand above it is off, as in "-----|ab".
    auto f = [](const SceneObject* x, char c) { return x->activeSelf() ? c : '-'; };
    return {f(head, 'H'), f(left, 'L'), f(right, 'R'), f(leftHand, 'l'), f(rightHand, 'r'), '|',
            f(leftRay, 'a'), f(rightRay, 'b')};
  }

  SimulatedHeadset sim;
  // Plain pointers into the current scene. After a restart they point at objects of the old one
  // until build() sets them again.
  SceneObject *head = nullptr, *left = nullptr, *right = nullptr, *leftHand = nullptr, *rightHand = nullptr;
  SceneObject *leftRay = nullptr, *rightRay = nullptr, *origin = nullptr;
  InteractionModeManager* manager = nullptr;

 private:
  HeadsetBackend* previous_ = nullptr;
};

TEST_F(InteractionModeManagerTest, SelectionFollowsEveryCombinationOfItsInputs) {
  struct Case {
    bool focus;
    ActiveInputDevice device;
    bool headHand;
    bool leftConnected, rightConnected;
    const char* expected;
  };
  using enum ActiveInputDevice;
  // The head-hand setting matters in hand mode only. With it on, the head points alongside the
  // hands and the rays below them go off: "H--lr|--". With it off, the hands use their own rays
  // and the head is off: "---lr|ab".
  const Case cases[] = {
      // With focus: the input kind decides; connection matters in controller mode only.
      {true, HeadActive, true, true, true, "H----|ab"},
      {true, HeadActive, false, false, false, "H----|ab"},
      {true, ControllerActive, true, true, true, "-LR--|ab"},
      {true, ControllerActive, true, true, false, "-L---|ab"},
      {true, ControllerActive, false, false, true, "--R--|ab"},
      {true, ControllerActive, false, false, false, "-----|ab"},
      {true, HandTrackingActive, true, true, true, "H--lr|--"},
      {true, HandTrackingActive, true, false, false, "H--lr|--"},
      {true, HandTrackingActive, false, true, true, "---lr|ab"},
      {true, HandTrackingActive, false, false, false, "---lr|ab"},
      // Without focus everything is off; the rays below the hands still follow the setting.
      {false, HeadActive, true, true, true, "-----|ab"},
      {false, ControllerActive, true, true, true, "-----|ab"},
      {false, ControllerActive, false, false, false, "-----|ab"},
      {false, HandTrackingActive, true, true, true, "-----|--"},
      {false, HandTrackingActive, false, true, true, "-----|ab"},
  };
  // The near-field setting is stored only: both values give the same selection.
  for (bool nearField : {true, false})
    for (const auto& c : cases) {
      // Each of the 15 cases runs twice, each time on a fresh engine, because the rays can keep a
      // state from an earlier mode. The simulated headset survives the restart, so each case sets
      // all the fields it depends on before build().
      restart();
      HeadsetBackend::attachToFrameLoop(eng());
      sim.focus = c.focus;
      sim.activeInput = c.device;
      sim.controllerConnected = {c.leftConnected, c.rightConnected};
      build(c.headHand, nearField);
      frames(2);
      EXPECT_EQ(actives(), c.expected) << "focus " << c.focus << " device " << static_cast<int>(c.device)
                                       << " head-hand " << c.headHand << " left " << c.leftConnected << " right "
                                       << c.rightConnected << " near-field " << nearField;
    }
}

TEST_F(InteractionModeManagerTest, DeviceChangesAndFocusLossOverFrames) {
  sim.controllerConnected = {false, true};
  build();
  frames(1);
  EXPECT_EQ(actives(), "--R--|ab");
  // The log text is pinned to the letter, including the object name in front and True/False in
  // capitals, so rewording a message breaks this test.
  EXPECT_TRUE(loggedContains("Manager (InteractionModeManager)InputDevice:ControllerActive UpdateControllerState "
                             "left:False right:True",
                             LogType::Info));
  EXPECT_TRUE(loggedContains("Manager (InteractionModeManager) UpdateInputDevice:True", LogType::Info));

  sim.controllerConnected = {true, true};
  frames(1);
  EXPECT_EQ(actives(), "-LR--|ab") << "a connected controller is on within one frame";

  sim.activeInput = ActiveInputDevice::HeadActive;
  frames(1);
  EXPECT_EQ(actives(), "H----|ab");
  EXPECT_TRUE(loggedContains("Manager (InteractionModeManager)InputDeviceChange:HeadActive", LogType::Info));
  // This disconnection goes unnoticed for now; it shows up only when controller mode returns
  // further down.
  sim.controllerConnected = {false, false};
  frames(3);
  EXPECT_EQ(actives(), "H----|ab") << "connections are not polled outside controller mode";

  sim.activeInput = ActiveInputDevice::HandTrackingActive;
  frames(1);
  EXPECT_EQ(actives(), "H--lr|--");

  sim.activeInput = ActiveInputDevice::ControllerActive;
  frames(1);
  // The rays also stay off: leaving hand mode does not switch them back on. The string thus
  // depends on the modes passed through, whereas a fresh manager in controller mode shows "ab".
  EXPECT_EQ(actives(), "-----|--") << "back in controller mode the connections are read again";
  sim.controllerConnected = {true, false};
  frames(1);
  EXPECT_EQ(actives(), "-L---|--");

  // The loss switches everything off in the handler itself, before any per-frame call.
  HXR_Plugin::System::FocusStateLost.invoke();
  EXPECT_EQ(actives(), "-----|--");
  EXPECT_FALSE(manager->focusStateAcquired());
  EXPECT_TRUE(loggedContains("Manager (InteractionModeManager) FocusStateLost", LogType::Info));
  HXR_Plugin::System::FocusStateAcquired.invoke();
  EXPECT_EQ(actives(), "-----|--") << "regained focus selects in the next frame";
  frames(1);
  EXPECT_EQ(actives(), "-L---|--");

  // A focus change on the simulated headset arrives as its event at the start of the next frame.
  sim.focus = false;
  frames(1);
  EXPECT_EQ(actives(), "-----|--");
  sim.focus = true;
  frames(1);
  EXPECT_EQ(actives(), "-L---|--");
}

TEST_F(InteractionModeManagerTest, EverySelectionIsAnnouncedEvenWhenNothingChanged) {
  build();
  int raised = 0;
  // Subscribed after build() has switched the manager on, so an announcement made during
  // activation would not be counted here.
  const auto id = InteractionModeManager::DeviceChange.subscribe([&] { ++raised; });
  frames(1);
  EXPECT_EQ(raised, 2) << "before the first frame, and again in it";
  // Focus was never lost and the device is the same, yet the event asks for a new selection. That
  // selection is made in the next frame, which raises the count from 2 to 3.
  HXR_Plugin::System::FocusStateAcquired.invoke();
  frames(1);
  EXPECT_EQ(raised, 3);
  // DeviceChange is static and outlives the manager, while the listener refers to a local
  // variable, so it has to be removed before the test ends.
  InteractionModeManager::DeviceChange.unsubscribe(id);
  EXPECT_FALSE(InteractionModeManager::DeviceChange.hasSubscribers());
  // A selection with nobody subscribed must go through quietly; the counter stays at 3.
  manager->UpdateInputDevice();
  EXPECT_EQ(raised, 3);
}

TEST_F(InteractionModeManagerTest, HideLineHidesControllerAndHeadModelsAndCursorsOnce) {
  build();
  // The left controller and the head carry their links; the right controller has none.
  SceneObject& leftModel = scene().create("LeftModel");
  SceneObject& leftDot = scene().create("LeftDot");
  auto& leftCursor = left->addComponent<uikit::RayHitPoint>();
  leftCursor.UIPoint = Ref<SceneObject>(&leftDot);
  // The HandController on a controller object is what leads to its model and cursor. The right
  // controller has none and the head's is empty, so both kinds of gap must be tolerated.
  auto& leftLink = left->addComponent<HandController>();
  leftLink.model = Ref<SceneObject>(&leftModel);
  leftLink.hitPoint = Ref<uikit::RayHitPoint>(&leftCursor);
  head->addComponent<HandController>();  // neither model nor cursor
  SceneObject& handModel = scene().create("HandModel");
  leftHand->addComponent<HandController>().model = Ref<SceneObject>(&handModel);
  frames(1);

  manager->setHideLine(true);
  manager->setHideLine(true);
  // Both calls are logged although the second changes nothing: the message belongs to the call,
  // the hiding to the change of value.
  EXPECT_EQ(countLogged("HideLine:True ", LogType::Info), 2);
  EXPECT_TRUE(manager->HideLine());
  EXPECT_FALSE(leftModel.activeSelf());
  EXPECT_TRUE(leftCursor.Hide());
  EXPECT_TRUE(handModel.activeSelf()) << "the hands are not touched";
  // Shown again by hand: a second `true` must not hide it again.
  leftModel.setActive(true);
  // The value is already true, so the model switched on by hand stays visible. HideLine() can
  // therefore be true while a model is showing.
  manager->setHideLine(true);
  EXPECT_TRUE(leftModel.activeSelf());
  manager->setHideLine(false);
  EXPECT_TRUE(leftModel.activeSelf());
  // The cursor had stayed hidden since the first call, so it is the one that shows the change back
  // to false being carried out.
  EXPECT_FALSE(leftCursor.Hide());
}

TEST_F(InteractionModeManagerTest, TheSingletonAndTheFocusSubscriptionsEndWithTheManager) {
  // The focus events are static and may have other listeners already, so the counts are taken
  // before build() and later compared as differences.
  const auto lost = HXR_Plugin::System::FocusStateLost.listenerCount();
  const auto acquired = HXR_Plugin::System::FocusStateAcquired.listenerCount();
  build();
  frames(1);
  EXPECT_EQ(InteractionModeManager::Instance, manager);
  EXPECT_EQ(HXR_Plugin::System::FocusStateLost.listenerCount(), lost + 1);
  EXPECT_TRUE(origin->keptAcrossReload());
  EXPECT_TRUE(manager->object().keptAcrossReload());
  scene().destroy(manager->object());
  // The clean-up is checked after a frame. A listener left behind on a static event would
  // otherwise be called for a destroyed manager.
  frames(1);
  EXPECT_EQ(InteractionModeManager::Instance, nullptr);
  EXPECT_EQ(HXR_Plugin::System::FocusStateLost.listenerCount(), lost);
  EXPECT_EQ(HXR_Plugin::System::FocusStateAcquired.listenerCount(), acquired);
}

TEST(ParameterlessEventThreaded, SubscribersComeAndGoFromOtherThreadsWhileItIsRaised) {
  ParameterlessEvent event;
  // No check reads this number, since how often a listener is hit depends on timing. It outlives
  // both kinds of thread, so a listener still running on the raising thread always has a valid
  // counter.
  std::atomic<int> calls{0};
  std::atomic<bool> stop{false};
  std::thread raiser([&] {
    while (!stop) event.raise();
  });
  std::vector<std::thread> subscribers;
  for (int t = 0; t < 4; ++t)
    subscribers.emplace_back([&] {
      // Each thread adds and removes a listener 500 times, 2000 pairs in all, so the list keeps
      // changing while the raiser goes through it.
      for (int i = 0; i < 500; ++i) event.unsubscribe(event.subscribe([&] { ++calls; }));
    });
  // The subscribers finish before the raiser is stopped, so events are being raised during all of
  // their changes. The kept listener is added under the same condition.
  for (auto& s : subscribers) s.join();
  const auto kept = event.subscribe([&] { ++calls; });
  stop = true;
  raiser.join();
  EXPECT_TRUE(event.hasSubscribers());
  event.unsubscribe(kept);
  // With the last known listener gone the event must be empty; a subscription left behind by the
  // race would show up here.
  EXPECT_FALSE(event.hasSubscribers());
}

}  // namespace
