// Pointing through the operator console on the application's own pointing scene: the right
// controller's ray aimed at a button shown through the render texture, a click through it, and
// the same button pressed by path; the hands' pinch as select; the show topics.
#include <gtest/gtest.h>

#include <sstream>

#include "app/AppOptions.h"
#include "app/OperatorConsole.h"
#include "app/SceneParts.h"
#include "engine/panels/Button.h"
#include "engine/panels/Text.h"
#include "engine/panels/Toggle.h"
#include "engine/physics/Collider.h"
#include "engine/xr/XRRayInteractor.h"
#include "interface/pointing/RayHitPoint.h"
#include "platform/HeadsetBackend.h"
#include "platform/SimulatedHeadset.h"
#include "tests/support/EngineFixture.h"

namespace {

using namespace engine;

// Sets up a small canvas next to the application's pointing scene and checks that rays, clicks,
// pinches and held keys reach the intended control. Commands go through run(); the simulated
// headset supplies the input mode, and button presses collect in `pressed`. The order within a
// test matters: aim, step frames so the ray settles on its target, act, then step frames again
// before reading the result. Only `press` by path is checked without frames in between.
class PointingConsoleTest : public testing_support::EngineFixture {
 protected:
  // The simulation is installed before the frame loop is attached and the pointing parts are
  // built, so both start out with it as the current backend. The one it replaces is kept for
  // TearDown.
  void SetUp() override {
    EngineFixture::SetUp();
    previous_ = HeadsetBackend::install(&sim);
    HeadsetBackend::attachToFrameLoop(eng());
    SceneObject& canvas = scene().create("Canvas");
    SceneObject& panel = scene().create("Demo", &canvas);
    for (const char* name : {"First", "Go", "Last"}) {
      SceneObject& b = scene().create(name, &panel);
      auto& button = b.addComponent<Button>();
      scene().create("Label", &b).addComponent<Text>().setText(name);
      // Appends the name and a semicolon, so the string records order and number of presses:
      // "Go;Go;Last;" is two presses of Go, then one of Last. Capturing `name` by value is enough,
      // as it points to a string literal that outlives the loop.
      button.onClick().addListener([this, name] { pressed += name; pressed += ";"; });
    }
    toggle = &scene().create("Hand", &panel).addComponent<Toggle>();
    SceneParts::buildPointing(scene(), AppOptions{});
    console = &scene().create("OperatorConsole").addComponent<OperatorConsole>();
    frames(2);
  }
  // The engine goes down while the simulation is still installed. The earlier backend must then be
  // put back, because `sim` is a member and dies with the fixture, which would leave the installed
  // pointer dangling.
  void TearDown() override {
    EngineFixture::TearDown();
    HeadsetBackend::install(previous_);
  }
  // Both streams are emptied first, so they hold the text of the latest command only; read them
  // before the next run().
  bool run(const std::string& line) {
    out.str("");
    err.str("");
    return console->execute(line, out, err);
  }

  SimulatedHeadset sim;
  OperatorConsole* console = nullptr;
  std::ostringstream out, err;
  std::string pressed;
  Toggle* toggle = nullptr;

 private:
  HeadsetBackend* previous_ = nullptr;
};

TEST_F(PointingConsoleTest, AClickThroughTheRightControllersRayPressesTheButtonItPointsAt) {
  ASSERT_TRUE(run("point right Canvas/Demo/Go")) << err.str();
  EXPECT_NE(out.str().find("aimed right at Canvas/Demo/Go"), std::string::npos) << out.str();
  frames(2);
  ASSERT_TRUE(run("show pointing"));
  EXPECT_NE(out.str().find("right: on, over Canvas/Demo/Go"), std::string::npos) << out.str();
  ASSERT_TRUE(run("click right"));
  // The reply names the target at once, but the button's listener is checked only after three more
  // frames.
  EXPECT_NE(out.str().find("click right over Canvas/Demo/Go"), std::string::npos) << out.str();
  frames(3);
  EXPECT_EQ(pressed, "Go;");

  // The cursor sits where the ray meets the screen, and the line ends there.
  SceneObject* rightRay = scene().find("XR Origin/Right Controller");
  ASSERT_NE(rightRay, nullptr);
  auto* cursor = rightRay->getComponent<uikit::RayHitPoint>();
  ASSERT_NE(cursor, nullptr);
  ASSERT_TRUE(cursor->UIPoint->activeSelf());
  RaycastHit hit;
  ASSERT_TRUE(rightRay->getComponent<XRRayInteractor>()->tryGetCurrent3DRaycastHit(hit));
  // The physical hit is the screen that shows the render texture, while the report above names the
  // button seen through it.
  EXPECT_EQ(hit.collider->object().name(), "PanelScreen");
  const Vector3 dot = cursor->UIPoint->transform().position();
  EXPECT_NEAR(dot.x, hit.point.x, 1e-4);
  EXPECT_NEAR(dot.y, hit.point.y, 1e-4);
  EXPECT_NEAR(dot.z, 2.0f, 1e-4);

  // The same button by path.
  ASSERT_TRUE(run("press Canvas/Demo/Go"));
  EXPECT_EQ(pressed, "Go;Go;");
  // Aimed at another one, the click reaches that one.
  ASSERT_TRUE(run("point right Canvas/Demo/Last/Label"));
  frames(2);
  ASSERT_TRUE(run("click right"));
  frames(3);
  EXPECT_EQ(pressed, "Go;Go;Last;");
  // A toggle is switched over by a click, as `set PATH` would.
  ASSERT_TRUE(run("point right Canvas/Demo/Hand"));
  frames(2);
  ASSERT_TRUE(run("click right"));
  frames(3);
  EXPECT_TRUE(toggle->isOn());
}

TEST_F(PointingConsoleTest, RowsClonedAfterTheLayoutGetCellsOfTheirOwn) {
  SceneObject& templateRow = *scene().find("Canvas/Demo/Go");
  // The clone goes under the template's own parent, or to no parent if the template has none.
  SceneObject& row = scene().instantiate(templateRow, templateRow.transform().parent() ? &templateRow.transform().parent()->object() : nullptr);
  row.setName("Row2");
  row.getComponent<Button>()->onClick().addListener([this] { pressed += "Row2;"; });
  // The clone needs a frame to get its place in the layout before it can be aimed at.
  frames(1);
  ASSERT_TRUE(run("point right Canvas/Demo/Row2"));
  frames(2);
  ASSERT_TRUE(run("click right"));
  frames(3);
  // The exact match also shows that the listener SetUp added to Go did not come along with the
  // clone; otherwise "Go;" would be in the string too.
  EXPECT_EQ(pressed, "Row2;") << "the clone, not the template under it";
  ASSERT_TRUE(run("point right Canvas/Demo/Go"));
  frames(2);
  ASSERT_TRUE(run("click right"));
  frames(3);
  EXPECT_EQ(pressed, "Row2;Go;");
}

TEST_F(PointingConsoleTest, InHandModeAPinchSelectsThroughTheHeadRay) {
  // The mode change gets two frames before the aim, so that the head ray is the active one by
  // then.
  sim.activeInput = hxr::ActiveInputDevice::HandTrackingActive;
  frames(2);
  ASSERT_TRUE(run("point head Canvas/Demo/First"));
  frames(2);
  ASSERT_TRUE(run("pinch right on"));
  frames(2);
  ASSERT_TRUE(run("pinch right off"));
  frames(2);
  // Pinching and letting go again makes one press, not two.
  EXPECT_EQ(pressed, "First;");
  ASSERT_TRUE(run("show input"));
  EXPECT_NE(out.str().find("Headset Hand Device (HeadsetHandSDKAPI): leftConfirm=0 rightConfirm=0 leftPinch=0 rightPinch=0"),
            std::string::npos)
      << out.str();
  // The controllers are off in hand mode: aiming one says so.
  ASSERT_TRUE(run("point right Canvas/Demo/Go"));
  // Aiming an inactive interactor still succeeds; only the reply tells the operator.
  EXPECT_NE(out.str().find("(the interactor is not active now)"), std::string::npos);
}

TEST_F(PointingConsoleTest, TheHeadDevicesConfirmIsHeldFromTheConsole) {
  sim.activeInput = hxr::ActiveInputDevice::HeadActive;
  frames(2);
  ASSERT_TRUE(run("point head Canvas/Demo/Last"));
  frames(2);
  // A held key stays down until `off`, so frames can pass between the two commands; together they
  // make a single press.
  ASSERT_TRUE(run("hold 330 on"));
  frames(2);
  ASSERT_TRUE(run("hold 330 off"));
  frames(2);
  EXPECT_EQ(pressed, "Last;");
  // A button name works in place of a key code. It is left held, so the report shows cancel=1 next
  // to confirm=0 from the key released above.
  ASSERT_TRUE(run("hold Cancel on"));
  frames(1);
  ASSERT_TRUE(run("show input"));
  EXPECT_NE(out.str().find("confirm=0 cancel=1"), std::string::npos) << out.str();
}

TEST_F(PointingConsoleTest, BadPointingCommandsAreRefused) {
  EXPECT_FALSE(run("point nose Canvas/Demo/Go"));
  EXPECT_NE(err.str().find("no ray interactor nose"), std::string::npos);
  EXPECT_FALSE(run("point right Canvas/Nowhere"));
  // This object exists but only groups the buttons, so it fails for another reason than the
  // unknown path before it.
  EXPECT_FALSE(run("point right Canvas/Demo"));
  EXPECT_NE(err.str().find("neither a panel element nor an object with a collider"), std::string::npos);
  EXPECT_FALSE(run("pinch middle on"));
  // A surplus argument is refused, not ignored.
  EXPECT_FALSE(run("pinch left on 2"));
  EXPECT_FALSE(run("select right sideways"));
  EXPECT_FALSE(run("hideline maybe"));
  ASSERT_TRUE(run("point right PanelScreen"));
  ASSERT_TRUE(run("hideline on"));
  frames(1);
  ASSERT_TRUE(run("show pointing"));
  EXPECT_NE(out.str().find("lines hidden True"), std::string::npos);
  ASSERT_TRUE(run("help"));
  for (const char* usage : {"point INTERACTOR OBJECT-PATH", "click INTERACTOR", "select INTERACTOR down|up",
                            "pinch left|right on|off", "hold KEY-CODE|BUTTON-NAME on|off", "hideline on|off"})
    EXPECT_NE(out.str().find(usage), std::string::npos) << usage;
}

}  // namespace
