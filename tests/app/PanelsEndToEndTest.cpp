// The panels and feedback of the application's scene through the operator console, with the
// simulated headset steered by the `sim` commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/panels/CanvasGroup.h"
#include "platform/HeadsetBackend.h"
#include "tests/app/AppSceneFixture.h"

using namespace testing_support;

namespace {

// Drives the running scene with console lines and reads the outcome back from `show` reports, the
// log counters and the log file. A test calls start() first, sends commands, and steps frames
// where the scene needs time to react before the next report is read. The checks look for
// substrings of the printed text, so rewording a report breaks them just as a change of behaviour
// does.
class PanelsEndToEndThreaded : public AppSceneFixture {
 protected:
  // Returns only a yes or no. Checks that want the report in their failure message stream a second
  // console call, which runs only when the check fails.
  bool shows(const std::string& topic, const std::string& part) { return console("show " + topic).find(part) != std::string::npos; }
};

TEST_F(PanelsEndToEndThreaded, ControllerPressesReachTheDispatchersSubscribers) {
  start();
  // Every button, trigger and grip is released first and two frames pass, so the press that
  // follows is a change from a known state and the report can say trigger=up and grip=up.
  for (const char* side : {"left", "right"})
    for (const char* b : {"primary", "secondary", "menu", "stick"}) console(std::string("sim button ") + side + " " + b + " off");
  console("sim trigger right 0");
  console("sim grip left 0");
  console("sim trigger left 0");
  console("sim grip right 0");
  frames(2);
  console("sim button right primary on");
  frames(3);
  std::string shown = console("show buttons");
  EXPECT_NE(shown.find("onRightAXButtonDown"), std::string::npos) << shown;
  EXPECT_NE(shown.find("right: trigger=up grip=up primary=pressed"), std::string::npos) << shown;
  console("sim button right primary off");
  console("sim trigger right 0.9");
  frames(1);
  shown = console("show buttons");
  // Both changes fall into one frame, and the trigger's event is listed first although the
  // button's release was sent first: the order follows the dispatcher, not the commands.
  EXPECT_NE(shown.find("onRightTriggerDown onRightAXButtonUp"), std::string::npos) << shown;
  console("sim controller right off");
  frames(1);
  EXPECT_TRUE(shows("buttons", "right invalid"));
}

TEST_F(PanelsEndToEndThreaded, HandsShowTheirPinchOnTheMaterialsAndTheRayModel) {
  start();
  console("sim aim right flags 2");
  console("sim pinch right 0.5");
  frames(2);
  std::string shown = console("show materials");
  // One pinch of 0.5 is expected in three forms: 50 as a blend shape weight (0.5 x 100), 0.375 as
  // the cursor's click strength, and 0.5 unchanged as the press intensity.
  EXPECT_NE(shown.find("Hands/RightHand: RayValid True, PinchRay shown, blend shape 0 = 50"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Hands/RightHand/CursorDot [CursorDot (Instance)]\n_ClickStrength = 0.375"), std::string::npos) << shown;
  EXPECT_NE(shown.find("_PressIntensity = 0.5"), std::string::npos) << shown;
  // The pinch stays at 0.5, so the ray disappears because of the aim flags alone.
  console("sim aim right flags 0");
  frames(1);
  EXPECT_TRUE(shows("materials", "Hands/RightHand: RayValid False, PinchRay hidden"));
}

TEST_F(PanelsEndToEndThreaded, TheMenuFadesInWhileTheRayRestsOnItAndTipsAndTheDialogWork) {
  start();
  EXPECT_TRUE(shows("panels", "menu: hover False, alpha 1.000, body shown, small button hidden, page 0"));
  console("point right Panels/EditMenu/Body");
  frames(20);
  EXPECT_TRUE(shows("panels", "menu: hover True, alpha 1.000, body shown")) << console("show panels");
  console("panels page 2");
  EXPECT_TRUE(shows("panels", "page 2"));
  console("point right PanelScreen");
  engine_->stepFrames(60 * 6, kFrame);
  EXPECT_TRUE(shows("panels", "menu: hover False, alpha 0.000, body hidden, small button shown")) << console("show panels");
  // The ray still points at the screen, so it is the small button's press, not a hover, that
  // brings the menu back.
  console("press Panels/ScaleButton");
  frames(15);
  EXPECT_TRUE(shows("panels", "alpha 1.000, body shown")) << console("show panels");

  console("panels tip saved green");
  frames(1);
  EXPECT_TRUE(shows("panels", "tip: <color=#008000ff>saved</color>")) << console("show panels");
  // The quotes keep the message one argument. Without a trailing `cancel` the dialog offers only
  // confirm; the Quit dialog below adds it.
  console("panels dialog Upload \"Send the files?\"");
  EXPECT_TRUE(shows("panels", "dialog: Upload / Send the files? [confirm]\n"));
  console("press Panels/Tips/TextTip/Window/Confirm");
  EXPECT_EQ(countLogged("[Panels] dialog confirmed", engine::LogType::Info), 1);
  console("panels dialog Quit Really? cancel");
  console("press Panels/Tips/TextTip/Window/Cancel");
  EXPECT_EQ(countLogged("[Panels] dialog cancelled", engine::LogType::Info), 1);
  engine_->stepFrames(60 * 4, kFrame);
  EXPECT_FALSE(shows("panels", "tip: "));
  EXPECT_TRUE(shows("tweens", "tween(s) running"));
}

TEST_F(PanelsEndToEndThreaded, TheFirstDialogAnswersAPressInTheSameFrame) {
  start();
  // No frame is stepped before the press, so the first dialog must be able to answer as soon as it
  // is opened.
  console("panels dialog a b");
  console("press Panels/Tips/TextTip/Window/Confirm");
  EXPECT_EQ(countLogged("[Panels] dialog confirmed", engine::LogType::Info), 1);
  // Confirming leaves the title inactive but keeps its text.
  EXPECT_EQ(console("show Panels/Tips/TextTip/Window/Title"), "Panels/Tips/TextTip/Window/Title (inactive) text: a\n");
}

TEST_F(PanelsEndToEndThreaded, TheLogIsWrittenToOutLogAndErrorsShowOnTheOverlay) {
  start();
  engine::Log::error("[Test] something broke");
  frames(1);
  std::ifstream in(dir / "data" / "outLog.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Searching backwards from position 0 matches only at the very start: the file must begin with
  // the UTF-8 byte order mark. The binary open keeps its bytes as written.
  EXPECT_EQ(text.str().rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_NE(text.str().find("[Test] something broke\n"), std::string::npos);
  EXPECT_TRUE(shows("errors", "  [Test] something broke\n"));
  console("panels log warning careful now");
  console("panels toast hello there");
  console("panels comment 你好");
  engine_->stepFrames(90, kFrame);
  const std::string shown = console("show panels");
  EXPECT_NE(shown.find("log console: [careful now]"), std::string::npos) << shown;
  EXPECT_NE(shown.find("toast: hello there"), std::string::npos) << shown;
  EXPECT_NE(shown.find("comment board: 13 lines"), std::string::npos) << shown;
  console("call Panels/Blink/UIFade.FadeOut");
  console("call Toast.Test");
  console("panels theme");
}

}  // namespace
