// The `sim` commands and settings against a simulated headset of the test's own: what each command
// changes, what it prints, and that a wrong one says why and changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/ConsoleCommands.h"
#include "app/OperatorConsole.h"
#include "app/SimConsole.h"
#include "platform/CameraBackend.h"
#include "platform/HeadsetBackend.h"
#include "platform/SimulatedCamera.h"
#include "platform/SimulatedHeadset.h"
#include "tests/support/TempDir.h"

namespace {

// Puts a headset and a camera of the test's own in place of the process-wide backends, because
// SimConsole::run and describe take no simulator as an argument. Each test gets fresh members, so
// nothing scripted in one test reaches the next.
class SimConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The simulator reads its time from the member below through this lambda, which holds the
    // fixture's address and must not be called after the fixture is gone.
    sim.setClock([this] { return clock; });
    // install returns the backend it replaces, which is kept for TearDown.
    previousHeadset_ = HeadsetBackend::install(&sim);
    previousCamera_ = CameraBackend::install(&camera);
  }
  // The earlier backends go back before the members are destroyed, otherwise the process would
  // keep pointers to a dead headset and camera.
  void TearDown() override {
    HeadsetBackend::install(previousHeadset_);
    CameraBackend::install(previousCamera_);
  }

  // Runs one command line; returns what it printed, or the error text when it failed.
  std::string sim_(const std::string& line, bool& ok) {
    std::ostringstream out, err;
    // Goes through the console's own tokenizer, so a line is split here as it is for an operator.
    // Only one of the two streams is returned, chosen by ok.
    ok = SimConsole::run(OperatorConsole::tokenize(line), out, err);
    return ok ? out.str() : err.str();
  }
  // The whole simulator state as text, used to compare before and after a command.
  std::string state() {
    std::ostringstream out;
    SimConsole::describe(out);
    return out.str();
  }

  SimulatedHeadset sim;
  SimulatedCamera camera;
  // No test moves this clock, so time stands still: a loss of 4 s still reads "4.00 s more", and
  // two state() texts differ only when a command changed something.
  double clock = 0.0;

 private:
  // Borrowed pointers, held only to be put back.
  HeadsetBackend* previousHeadset_ = nullptr;
  CameraBackend* previousCamera_ = nullptr;
};

// The rows run in order on one simulator and build on each other, so a row moved or removed can
// break later ones. For example, the pinch of 0.8 set on the left hand is still expected in the
// aim rows after it.
TEST_F(SimConsoleTest, EachCommandChangesTheSimulatorAndPrintsItsNewState) {
  using Check = std::function<bool(const SimulatedHeadset&)>;
  // Side 0 is left and 1 is right. The result is empty when the feature is not overridden, which
  // differs from an override that says released: "off" leaves a value with pressed false, "auto"
  // removes the value.
  const auto feature = [](const SimulatedHeadset& s, int side, XrFeature f) { return s.featureOverrides[side][static_cast<int>(f)]; };
  // One command line, a part of the text it must print, and a test of the simulator's fields
  // afterwards. Checking both catches a command that reports a change it did not make.
  struct Case {
    const char* line;
    const char* printed;
    Check check;
  };
  // The aim rows trace the flags bit by bit. With hands active the automatic value is 0x3,
  // computed and ray valid. "touched on" adds 0x200 to give 0x203, "valid off" takes 0x2 away to
  // give 0x201, and "auto" drops the override so that 0x3 is back. The pinch strength is
  // overridden separately and stays at 0.8 until its own "auto".
  const Case cases[] = {
      {"sim input hands", "sim input: hands, focus on", [](auto& s) { return s.activeInput == hxr::ActiveInputDevice::HandTrackingActive; }},
      {"sim input head", "sim input: head", [](auto& s) { return s.activeInput == hxr::ActiveInputDevice::HeadActive; }},
      {"sim focus off", "focus off", [](auto& s) { return !s.focus; }},
      {"sim controller right off", "sim controller right: off", [](auto& s) { return s.controllerConnected[0] && !s.controllerConnected[1]; }},
      {"sim button right A on", "held: primary on", [&](auto& s) { auto v = feature(s, 1, XrFeature::PrimaryButton); return v && v->pressed; }},
      {"sim button left Y off", "held: secondary off", [&](auto& s) { auto v = feature(s, 0, XrFeature::SecondaryButton); return v && !v->pressed; }},
      {"sim button left Y auto", "sim controller left: on, moving", [&](auto& s) { return !feature(s, 0, XrFeature::SecondaryButton); }},
      {"sim trigger left 0.75", "trigger 0.75", [&](auto& s) { auto v = feature(s, 0, XrFeature::Trigger); return v && v->x == 0.75f; }},
      {"sim grip right 1", "grip 1", [&](auto& s) { auto v = feature(s, 1, XrFeature::Grip); return v && v->x == 1.0f; }},
      {"sim stick left -0.5 0.25", "stick-axis -0.5 0.25", [&](auto& s) { auto v = feature(s, 0, XrFeature::Primary2DAxis); return v && v->x == -0.5f && v->y == 0.25f; }},
      {"sim hand left joints 0", "sim hand left: on, joints 0,", [](auto& s) { return s.hands[0].jointCount == 0 && s.hands[0].jointArrayLength == 0; }},
      {"sim hand right off", "sim hand right: off,", [](auto& s) { return !s.hands[1].succeeds; }},
      {"sim hand right active 0", "active 0", [](auto& s) { return s.hands[1].isActive == 0; }},
      {"sim hand left scale 1.25", "scale 1.25", [](auto& s) { return s.hands[0].scale == 1.25f; }},
      {"sim pinch left 0.8", "pinch 0.8", [](auto& s) { return s.aimAt(0).touchStrengthRay == 0.8f; }},
      // With hands the active input, a hand reads computed with a valid ray; the flags start there.
      {"sim input hands", "hands", [](auto& s) { return s.aimAt(0).aimStatus == (hxr::AimComputed | hxr::AimRayValid); }},
      {"sim aim left touched on", "aim flags 0x203, pinch 0.8", [](auto& s) { return s.aimAt(0).aimStatus == 0x203; }},
      {"sim aim left valid off", "aim flags 0x201", [](auto& s) { return s.aimAt(0).aimStatus == 0x201; }},
      {"sim aim right flags 0x6", "aim flags 0x6, pinch 0 (auto)", [](auto& s) { return s.aimAt(1).aimStatus == 0x6; }},
      {"sim aim left auto", "aim flags 0x3 (auto), pinch 0.8", [](auto& s) { return !s.aims[0].status; }},
      {"sim pinch left auto", "pinch 0 (auto)", [](auto& s) { return !s.aims[0].strength; }},
      {"sim trackers 10", "sim trackers: 10 (T0001 1001 on,", [](auto& s) { return s.trackers.size() == 10 && s.trackers[9].sn == "T0010"; }},
      {"sim tracker T0003 off", "T0003 1003 off", [](auto& s) { return s.trackers[2].connectState == 0; }},
      {"sim tracker 1003 on", "T0003 1003 on", [](auto& s) { return s.trackers[2].connectState == 1; }},
      {"sim body lost 4", "data lost for 4.00 s more", [](auto& s) { return s.bodyDataLost(); }},
      {"sim body back", "data arriving", [](auto& s) { return !s.bodyDataLost(); }},
      {"sim body lost", "data lost until back", [](auto& s) { return s.bodyDataLost(); }},
      {"sim body unsupported", "sim body: unsupported, stopped", [](auto& s) { return !s.bodyTrackingSupportedFlag; }},
      {"sim body supported", "sim body: supported", [](auto& s) { return s.bodyTrackingSupportedFlag; }},
      {"sim body state limited invisible", "state limited invisible", [](auto& s) {
         // One command sets two fields, the state code and the message. The next row gives no
         // message and expects "unknown", so the earlier "invisible" must not linger.
         return s.bodyStatus.stateCode == hxr::BT_LIMITED && s.bodyStatus.message == hxr::BT_MESSAGE_TRACKER_PERSISTENT_INVISIBILITY;
       }},
      {"sim body state invalid", "state invalid unknown", [](auto& s) { return s.bodyStatus.stateCode == hxr::BT_INVALID; }},
      {"sim body start fail", "start fails 1", [](auto& s) { return s.startBodyTrackingResult == 1; }},
      {"sim body start fail -3", "start fails -3", [](auto& s) { return s.startBodyTrackingResult == -3; }},
      {"sim body start ok", "start ok", [](auto& s) { return s.startBodyTrackingResult == 0; }},
      {"sim fail GetTrackerPose 3", "sim fail: GetTrackerPose 3", [](auto& s) { return s.pendingFailures().at("GetTrackerPose") == 3; }},
      {"sim fail StartBodyTracking always", "StartBodyTracking always", [](auto& s) {
         // "always" is held as the largest int, not as a separate flag. The next row sets the
         // other call's count to 0, which removes its entry and leaves this one alone in the map.
         return s.pendingFailures().at("StartBodyTracking") == std::numeric_limits<int>::max();
       }},
      {"sim fail GetTrackerPose 0", "sim fail: StartBodyTracking always", [](auto& s) { return s.pendingFailures().size() == 1; }},
  };
  // The checks are EXPECTs, so one failing row does not hide the results of the rows after it.
  for (const Case& c : cases) {
    bool ok = false;
    const std::string printed = sim_(c.line, ok);
    EXPECT_TRUE(ok) << c.line << ": " << printed;
    EXPECT_NE(printed.find(c.printed), std::string::npos) << c.line << " printed:\n" << printed;
    EXPECT_TRUE(c.check(sim)) << c.line;
  }
  // The whole state, as `show sim` prints it.
  const std::string all = state();
  // These parts are what the rows above leave behind, along with the defaults they never touch.
  // Focus is off because the third row switched it off and no later row sets it again, although
  // the first row printed "focus on".
  for (const char* part : {"sim clock: start 8123 s", "sim input: hands, focus off", "sim controller right: off",
                           "sim trackers: 10", "state invalid unknown", "sim camera: on, 30 frames/s", "StartBodyTracking always"})
    EXPECT_NE(all.find(part), std::string::npos) << part << "\n" << all;
}

// One switch governs two things, whether an open succeeds and how many frames come, and switching
// on again must bring back both.
TEST_F(SimConsoleTest, TheCameraSwitchesOffItsFramesAndItsOpens) {
  bool ok = false;
  // The value of ok needs no check of its own here: a failed command returns its error text, in
  // which the expected state would not be found.
  EXPECT_NE(sim_("sim camera off", ok).find("sim camera: off, 0 frames/s, closed"), std::string::npos);
  EXPECT_FALSE(camera.openResult());
  EXPECT_EQ(camera.frameRate(), 0.0);
  EXPECT_NE(sim_("sim camera on", ok).find("sim camera: on, 30 frames/s"), std::string::npos);
  EXPECT_TRUE(camera.openResult());
}

TEST_F(SimConsoleTest, AWrongCommandSaysWhyAndChangesNothing) {
  // A failure count is set beforehand so that the state holds something to lose. The last row,
  // with 'many' as its count, must leave it at 2 and neither clear nor replace it.
  sim.failCall("GetTrackerPose", 2);
  const std::string before = state();
  // Several rows sit just past a limit: 65 joints where 64 is the most, 13 trackers where 12 is.
  // "nan" has a row because it compares false with every bound, so a check that only asks for too
  // small or too large would let it through.
  const std::pair<const char*, const char*> cases[] = {
      {"sim", "what to change?"},
      {"sim warp 9", "unknown sim command 'warp'"},
      {"sim input feet", "usage: sim input hands|controller|head"},
      {"sim input", "usage: sim input"},
      {"sim focus maybe", "'maybe' is not on or off"},
      {"sim controller middle off", "'middle' is not left or right"},
      {"sim button right Z on", "usage: sim button"},
      {"sim trigger left 1.5", "'1.5' is not a number from 0 to 1"},
      {"sim trigger left nan", "'nan' is not a number"},
      {"sim stick left 0.5", "usage: sim stick"},
      {"sim hand left joints 65", "'65' is not a whole number from 0 to 64"},
      {"sim hand left joints -1", "'-1' is not a whole number"},
      {"sim hand left wave", "usage: sim hand"},
      {"sim aim left sideways on", "usage: sim aim"},
      {"sim pinch right x", "'x' is not a number from 0 to 1"},
      {"sim trackers 13", "'13' is not a whole number from 0 to 12"},
      {"sim trackers 3 4", "usage: sim trackers N"},
      {"sim tracker T0009 on", "no tracker 'T0009'"},
      {"sim body lost -1", "'-1' is not a number"},
      {"sim body state fine", "usage: sim body state"},
      {"sim body state valid calm", "'calm' is not a message"},
      {"sim body start fail 0", "a failing start returns a code other than 0"},
      {"sim body dance", "usage: sim body"},
      {"sim camera dim", "'dim' is not on or off"},
      {"sim fail GetTrackerPoses", "'GetTrackerPoses' is not a vendor call"},
      {"sim fail GetTrackerPose many", "'many' is not a whole number"},
  };
  // Every row is compared with the same snapshot, so a change made by one wrong command also fails
  // the rows after it.
  for (const auto& [line, why] : cases) {
    bool ok = true;
    const std::string error = sim_(line, ok);
    EXPECT_FALSE(ok) << line;
    EXPECT_NE(error.find(why), std::string::npos) << line << ": " << error;
    // Comparing the whole text catches a command that applies its first words before it finds the
    // wrong one.
    EXPECT_EQ(state(), before) << line;
  }
}

// The other tests call SimConsole directly. This one goes through the registry that the operator's
// console uses, which needs registerCommands first.
TEST_F(SimConsoleTest, TheFamilyIsOnTheConsoleWithItsShowTopic) {
  SimConsole::registerCommands();
  // The lookup gives a pointer that is null for an unknown name, so it is asserted before it is
  // followed.
  const auto* family = ConsoleCommands::find("sim");
  ASSERT_NE(family, nullptr);
  std::ostringstream out, err;
  // The handler gets the tokens with the family's name still in front, in the same form that run
  // receives.
  EXPECT_TRUE((*family)({"sim", "trackers", "2"}, out, err)) << err.str();
  EXPECT_EQ(sim.trackers.size(), 2u);
  const auto* topic = ConsoleCommands::findShowTopic("sim");
  ASSERT_NE(topic, nullptr);
  std::ostringstream shown;
  (*topic)(shown);
  // The topic must print exactly what describe prints, with nothing added.
  EXPECT_EQ(shown.str(), state());
  const std::string help = ConsoleCommands::helpText();
  for (const char* form : {"sim input hands|controller|head", "sim trackers N", "sim body lost [SECONDS]", "sim fail NAME"})
    EXPECT_NE(help.find(form), std::string::npos) << form;
}

// A setting becomes a command by splitting its key at the dots and its value at the commas:
// body=state,limited,not-calibrated acts as "sim body state limited not-calibrated". start-time
// and clock are settings too, though they set the run's timing.
TEST_F(SimConsoleTest, SettingsAreCommandsOfDottedKeysAndCommaValues) {
  testing_support::TempDir dir;
  // Covers what a settings file may contain: spaces around the equals sign, a comment after a
  // value, and an empty line.
  testing_support::writeFile(dir / "sim.txt", "input = hands  # the wearer's hands\n\nbody.lost=2.5\n");
  AppOptions options;
  options.simFile = (dir / "sim.txt").string();
  // start-time is deliberately placed after the file's body.lost and among the flags, so that
  // applying the settings strictly in the order given would fail the check of the span's end.
  options.sim = {"hand.left.joints=0", "body=state,limited,not-calibrated", "start-time=42", "clock=frames",
                 "tracker.T0002=off"};
  SimConsole::Settings settings;
  std::ostringstream err;
  ASSERT_TRUE(SimConsole::readSettings(options, settings, err)) << err.str();
  // The file's settings come before the flags, so a flag can override the file. The two from the
  // file and the five flags make the seven counted below.
  EXPECT_EQ(settings.front(), (std::pair<std::string, std::string>{"input", "hands"}));
  EXPECT_EQ(settings.size(), 7u);
  // Starts at 0 so that the 1/60 checked below can only come from clock=frames.
  double frameDelta = 0.0;
  ASSERT_TRUE(SimConsole::applySettings(settings, frameDelta, err)) << err.str();
  EXPECT_EQ(sim.activeInput, hxr::ActiveInputDevice::HandTrackingActive);
  // The start time holds before the other settings, wherever it is given: the span starts at it.
  EXPECT_DOUBLE_EQ(sim.bodyDataLostUntil(), 44.5);
  EXPECT_EQ(sim.hands[0].jointCount, 0u);
  // A loss that starts at 42 and lasts 2.5 s ends at 44.5, as checked above. The message here
  // comes from the third part of the comma value.
  EXPECT_EQ(sim.bodyStatus.message, hxr::BT_MESSAGE_TRACKER_NOT_CALIBRATED);
  EXPECT_EQ(sim.startSeconds(), 42.0);
  EXPECT_DOUBLE_EQ(frameDelta, 1.0 / 60.0);
  EXPECT_EQ(sim.trackers[1].connectState, 0);
  // Nothing is printed while the settings are applied.
  EXPECT_EQ(err.str(), "");

  // The first has an equals sign but an empty key, the second has no equals sign at all. Both get
  // the same complaint.
  for (const char* bad : {"=3", "noequals"}) {
    SimConsole::Settings none;
    // options still names the file from above. Without it, the bad flag is the only thing left to
    // read.
    options.simFile.clear();
    options.sim = {bad};
    std::ostringstream why;
    EXPECT_FALSE(SimConsole::readSettings(options, none, why)) << bad;
    EXPECT_NE(why.str().find("is not KEY=VALUE"), std::string::npos) << why.str();
  }
  {
    // A huge line is quoted by its start and size.
    SimConsole::Settings none;
    // 1 << 20 is 1048576, the size the message must give after the first 200 characters. The whole
    // text is compared, so the full line cannot appear anywhere in it.
    options.sim = {std::string(1 << 20, 'x')};
    std::ostringstream why;
    EXPECT_FALSE(SimConsole::readSettings(options, none, why));
    EXPECT_EQ(why.str(), "sim: --sim: '" + std::string(200, 'x') + "... (1048576 bytes)' is not KEY=VALUE\n");
  }
  // The flags are emptied so that the unreadable file is the only possible cause of the refusal.
  options.sim.clear();
  options.simFile = (dir / "missing.txt").string();
  std::ostringstream why;
  EXPECT_FALSE(SimConsole::readSettings(options, settings, why));
  EXPECT_NE(why.str().find("cannot read"), std::string::npos);
}

}  // namespace
