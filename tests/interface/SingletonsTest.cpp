// Every component that others reach through a static instance clears it when that same one is
// destroyed, and a second one made later takes its place.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interface/controls/InputMgr.h"
#include "interface/feedback/ErrorDisplay.h"
#include "interface/feedback/LogView.h"
#include "interface/feedback/Toast.h"
#include "interface/loose/BulletScreen.h"
#include "interface/panelkit/TextTip_C.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

using SingletonsTest = testing_support::EngineFixture;

// Takes a table of components through the same life: add one and find it through its static
// accessor, destroy its object and find null a frame later, then add another and find that one. A
// row pairs a function that adds the component with one that reads the instance, so accessors of
// different names share one loop. The other tests check that queued notices and log rows go with
// their views, and that button states are stored by hand and usage.
TEST_F(SingletonsTest, EachInstanceIsClearedWithItsOwner) {
  struct Row {
    std::string name;
    std::function<Component&(SceneObject&)> add;
    // A plain address, compared with that of the Component base, so a row works only if that base
    // begins at the object's own address.
    std::function<const void*()> instance;
  };
  const std::vector<Row> rows = {
      {"InputMgr", [](SceneObject& o) -> Component& { return o.addComponent<InputMgr>(); },
       [] { return static_cast<const void*>(InputMgr::Instance()); }},
      {"ErrorDisplay", [](SceneObject& o) -> Component& { return o.addComponent<ErrorDisplay>(); },
       [] { return static_cast<const void*>(ErrorDisplay::Instance()); }},
      {"Toast", [](SceneObject& o) -> Component& { return o.addComponent<Toast>(); },
       [] { return static_cast<const void*>(Toast::instance()); }},
      {"BulletScreen", [](SceneObject& o) -> Component& { return o.addComponent<BulletScreen>(); },
       [] { return static_cast<const void*>(BulletScreen::Single()); }},
      {"TextTip_C", [](SceneObject& o) -> Component& { return o.addComponent<TextTip_C>(); },
       [] { return static_cast<const void*>(TextTip_C::Ins()); }},
  };
  for (const Row& row : rows) {
    Component& first = row.add(scene().create(row.name));
    EXPECT_EQ(row.instance(), &first) << row.name;
    scene().destroy(first.object());
    // The instance is checked after a frame, and the reference to the first component must not be
    // used from here on.
    frames(1);
    EXPECT_EQ(row.instance(), nullptr) << row.name;
    Component& second = row.add(scene().create(row.name + "2"));
    EXPECT_EQ(row.instance(), &second) << row.name;
  }
}

TEST_F(SingletonsTest, QueuedNoticesAndRowsGoWithTheirViews) {
  auto& toast = scene().create("Toast").addComponent<Toast>();
  Toast::Show("left over");
  auto& view = scene().create("LogView").addComponent<LogView>();
  LogView::Push("left over", "", LogType::Info);
  scene().destroy(toast.object());
  scene().destroy(view.object());
  frames(1);
  // Both counts are static and outlive the views; left alone they would carry over into a later
  // test.
  EXPECT_EQ(Toast::queued(), 0u);
  EXPECT_EQ(LogView::waitingCount(), 0u);
}

// Each (hand, usage) pair has a state of its own: twelve after one frame of both hands.
TEST_F(SingletonsTest, ButtonStatesAreKeptPerHandAndUsage) {
  auto& input = scene().create("InputMgr").addComponent<InputMgr>();
  frames(2);
  // Two hands times six usages; states kept by usage alone would number six.
  EXPECT_EQ(input.stateCount(), 12u);
  for (XrNode node : {XrNode::LeftHand, XrNode::RightHand})
    for (XrFeature usage : {XrFeature::Trigger, XrFeature::Grip, XrFeature::PrimaryButton, XrFeature::SecondaryButton,
                            XrFeature::Primary2DAxisClick, XrFeature::MenuButton})
      EXPECT_TRUE(input.storedPressed(node, usage).has_value());
}

}  // namespace
