// The robot console: its controls and what each one switches, the stream target's edit rules with a
// receiver on loopback, the target kept in the database across a restart, and the mapping rows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "storage/Table_UDPConfig.h"
#include "tests/tracking/ConsoleSceneFixture.h"
#include "tests/tracking/UdpTestReceiver.h"

using namespace console_testing;
using engine::LogType;
using Robot::TrackingData;
using Strings = std::vector<std::string>;

namespace {

constexpr const char* kPanel = "Canvas/Console";

// Gives the scene path of a control under the console panel: "Connect" becomes
// "Canvas/Console/Connect". Objects outside the panel, such as "Canvas/OpenConsole", have to be
// written out in full.
std::string control(const std::string& name) { return std::string(kPanel) + "/" + name; }

// The tests work the console through its scene controls and then look at the outcome from several
// sides: what the scene shows, the console's fields, the static tracking switches and the sender.
// A change to one control may have to keep all of them in step.
class RobotConsoleTest : public ConsoleSceneFixture {
 protected:
  // Reads the target back through the facade instead of from the console's fields. The list starts
  // empty, so a read that delivers nothing fails the comparison with the four expected texts.
  Strings storedTarget() {
    Strings row;
    facade->GetUDPConfig(row);
    return row;
  }
};

TEST_F(RobotConsoleTest, CreationBindsTheControlsAndShowsTheStartState) {
  build();
  EXPECT_EQ(Robot_Console::Ins, console);
  EXPECT_EQ(console->Bonelist.size(), 8u);
  EXPECT_TRUE(shown(control("Connect")));
  EXPECT_FALSE(shown(control("Disconnect")));
  // Only the full-body avatar shows until a mode is chosen.
  EXPECT_TRUE(shown("PreviewTracker/BodyIK"));
  EXPECT_FALSE(shown("PreviewTracker/Trackers/BodyModel"));
  EXPECT_FALSE(shown("PreviewTracker/Trackers/Lines"));
  EXPECT_FALSE(shown("PreviewTracker/Trackers/MotionModel"));
  EXPECT_EQ(console->trackingType, TrackingData::TrackingType::None);

  // Closing hides the whole panel, which is why the button that opens it again sits directly under
  // the canvas.
  press(control("CloseConsole"));
  EXPECT_FALSE(shown(kPanel));
  press("Canvas/OpenConsole");
  EXPECT_TRUE(shown(kPanel));
  press(control("TrackerMapping"));
  EXPECT_TRUE(shown(control("TrackerMappingPanel")));
  press(control("TrackerMappingPanel/Close"));
  EXPECT_FALSE(shown(control("TrackerMappingPanel")));
}

TEST_F(RobotConsoleTest, EachSwitchSwapsItsButtonPairAndDrivesWhatItSwitches) {
  build();
  struct Case {
    const char* name;
    // Points into the console, so the table of cases may only be filled after build has created
    // it.
    const bool* field;  // null: the switch keeps no field
    // Asked three times per case: false before the switch is turned on, true after, and false
    // again once it is off.
    std::function<bool()> effect;
  };
  const std::vector<Case> cases = {
      {"HandTrack", nullptr,
       [] {
         // Hand tracking counts as on only if the static switch and both hand parents agree, so a
         // hand left hidden fails the case. The joystick's effect is the reverse kind: its mask is
         // shown while the switch is off.
         return TrackingData::HandTrackingOn && PreviewTracker::Ins->handParent_left->activeSelf() &&
                PreviewTracker::Ins->handParent_right->activeSelf();
       }},
      {"JoyStick", &console->isJoystick, [this] { return !shown(control("Masks/Mask0")); }},
      {"RobotVirtual", &console->isRobotVirtual, [this] { return console->isRobotVirtual; }},
      {"BoneVirtual", &console->isBoneVirtual, [this] { return shown("PreviewTracker/Trackers"); }},
      {"PosePreview", &console->isPosePreview, [this] { return shown("Canvas/PosePreview"); }},
  };
  // Each case ends with its switch off again, so the next one starts from the same state. The
  // trace names the case in a failure, since all of them share these lines.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both button names come from the case name: "JoyStick" gives "JoyStickOpen" and
    // "JoyStickClose". Just one of the two is shown at a time, the one that leads to the other
    // state.
    const std::string on = control(std::string(c.name) + "Open");
    const std::string off = control(std::string(c.name) + "Close");
    EXPECT_FALSE(c.effect());
    press(on);
    EXPECT_FALSE(shown(on));
    EXPECT_TRUE(shown(off));
    if (c.field) {
      EXPECT_TRUE(*c.field);
    }
    EXPECT_TRUE(c.effect());
    press(off);
    EXPECT_TRUE(shown(on));
    EXPECT_FALSE(shown(off));
    if (c.field) {
      EXPECT_FALSE(*c.field);
    }
    EXPECT_FALSE(c.effect());
  }
}

TEST_F(RobotConsoleTest, TheRobotModelShowsOnlyWhileTheVirtualRobotIsOn) {
  build();
  press(control("Adam_Pro"));
  EXPECT_EQ(console->RobotType, "Adam_Pro");
  EXPECT_TRUE(outlined(control("Adam_Pro")));
  EXPECT_FALSE(outlined(control("Adam_U")));
  // Choosing a robot is remembered and outlined at once, but brings up no model as long as the
  // virtual robot is off.
  EXPECT_FALSE(shown("Robots/Adam_Pro"));
  EXPECT_FALSE(shown("Robots/Adam_U"));

  press(control("RobotVirtualOpen"));
  EXPECT_TRUE(shown("Robots/Adam_Pro"));
  EXPECT_FALSE(shown("Robots/Adam_U"));

  // A new choice while the virtual robot is on swaps the models directly, without switching it off
  // and on.
  press(control("Adam_U"));
  EXPECT_TRUE(outlined(control("Adam_U")));
  EXPECT_FALSE(outlined(control("Adam_Pro")));
  EXPECT_TRUE(shown("Robots/Adam_U"));
  EXPECT_FALSE(shown("Robots/Adam_Pro"));

  press(control("RobotVirtualClose"));
  EXPECT_FALSE(shown("Robots/Adam_U"));
  // Switching the virtual robot off keeps the chosen type; turning the joystick off, in the next
  // test, clears it.
  EXPECT_EQ(console->RobotType, "Adam_U");
}

TEST_F(RobotConsoleTest, TurningTheJoystickOffClearsTheRobotAndHidesModelsAndMarkers) {
  build();
  press(control("Adam_U"));
  press(control("RobotVirtualOpen"));
  press(control("BoneVirtualOpen"));
  // Model and markers have to be visible at this point, or finding them hidden later would prove
  // nothing.
  ASSERT_TRUE(shown("Robots/Adam_U"));
  ASSERT_TRUE(shown("PreviewTracker/Trackers"));

  press(control("JoyStickOpen"));
  for (int i = 0; i < 8; ++i) {
    // True for the masks that disappear when the joystick is turned on: 0, 1, 6 and 7. Masks 2 to
    // 5 stay up, and turning the joystick off brings all eight back.
    const bool covered = i == 0 || i == 1 || i == 6 || i == 7;
    EXPECT_EQ(shown(control("Masks/Mask" + std::to_string(i))), !covered) << i;
  }
  press(control("JoyStickClose"));
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(shown(control("Masks/Mask" + std::to_string(i)))) << i;
  EXPECT_EQ(console->RobotType, "");
  EXPECT_FALSE(outlined(control("Adam_U")));
  EXPECT_FALSE(shown("Robots/Adam_U"));
  EXPECT_FALSE(shown("Robots/Adam_Pro"));
  EXPECT_FALSE(shown("PreviewTracker/Trackers"));
  EXPECT_FALSE(console->isRobotVirtual);
  EXPECT_FALSE(console->isBoneVirtual);
  // The button pairs have to follow the cleared switches; otherwise the panel would offer to close
  // something that is already off.
  EXPECT_TRUE(shown(control("RobotVirtualOpen")));
  EXPECT_TRUE(shown(control("BoneVirtualOpen")));

  // The next records name no robot.
  Robot::TrackingData sampler;
  std::string text;
  // Collecting comes before writing, as for a real record. The search text includes the key and
  // both quotes, so a record without the field fails just as one with a robot name does.
  sampler.CollectData();
  sampler.WriteJsonDirect(text, 0);
  EXPECT_NE(text.find("\"RobotType\":\"\""), std::string::npos) << text;
}

TEST_F(RobotConsoleTest, AShortMaskListIsLoggedAndTheMasksItHasStillSwitch) {
  ConsoleSceneOptions options;
  options.masks = 3;
  build(options);
  press(control("JoyStickOpen"));
  // Of the masks 0, 1, 6 and 7 that the joystick switches, a list of three holds only the first
  // two. Mask 2 stays up because the joystick does not switch it, not because the list is short.
  EXPECT_TRUE(loggedContains("MaskList holds 3 items", LogType::Warning));
  EXPECT_FALSE(shown(control("Masks/Mask0")));
  EXPECT_FALSE(shown(control("Masks/Mask1")));
  EXPECT_TRUE(shown(control("Masks/Mask2")));
  press(control("JoyStickClose"));
  EXPECT_TRUE(shown(control("Masks/Mask0")));
  // The short list must not cut the switch off halfway: the field is cleared as well.
  EXPECT_FALSE(console->isJoystick);
}

TEST_F(RobotConsoleTest, TheModeButtonsSwitchTrackingAndThePreviewModels) {
  build();
  press(control("BodyTracker"));
  // The mode is held twice, in the static value and in the console's own field, and both have to
  // change together.
  EXPECT_EQ(TrackingData::TrackingTypeValue, TrackingData::TrackingType::Body);
  EXPECT_EQ(console->trackingType, TrackingData::TrackingType::Body);
  EXPECT_TRUE(outlined(control("BodyTracker")));
  EXPECT_FALSE(outlined(control("MotionTracker")));
  EXPECT_TRUE(shown("PreviewTracker/Trackers/BodyModel"));
  EXPECT_TRUE(shown("PreviewTracker/Trackers/Lines"));
  EXPECT_FALSE(shown("PreviewTracker/Trackers/MotionModel"));
  EXPECT_TRUE(TrackingData::HeadOn && TrackingData::ControllerOn);

  // Pressed straight from body mode, with nothing switched off in between, so the button itself
  // has to undo the outline and the models of the other mode.
  press(control("MotionTracker"));
  EXPECT_EQ(TrackingData::TrackingTypeValue, TrackingData::TrackingType::Motion);
  EXPECT_EQ(console->trackingType, TrackingData::TrackingType::Motion);
  EXPECT_TRUE(outlined(control("MotionTracker")));
  EXPECT_FALSE(outlined(control("BodyTracker")));
  EXPECT_FALSE(shown("PreviewTracker/Trackers/BodyModel"));
  EXPECT_FALSE(shown("PreviewTracker/Trackers/Lines"));
  EXPECT_TRUE(shown("PreviewTracker/Trackers/MotionModel"));
  // The avatar is not the mode buttons' to switch.
  EXPECT_TRUE(shown("PreviewTracker/BodyIK"));
}

TEST_F(RobotConsoleTest, ConnectStreamsToTheTypedTargetAndEditsStopIt) {
  // The receiver supplies the port number, which is typed into the panel as text, so the test
  // depends on no fixed port.
  testing_support::UdpTestReceiver receiver;
  const std::string port = std::to_string(receiver.port());
  build();
  type(control("IP"), "127.0.0.1");
  type(control("Port"), port);
  EXPECT_EQ(console->target_ip, "127.0.0.1");
  EXPECT_EQ(console->target_port, port);
  press(control("Connect"));
  EXPECT_FALSE(shown(control("Connect")));
  EXPECT_TRUE(shown(control("Disconnect")));
  // Fatal, because without a running stream the receives below would only wait in vain.
  ASSERT_TRUE(sender->isSend());
  sender->SendDataToServer("one");
  // A receive that times out yields an empty text here and fails as an ordinary mismatch.
  EXPECT_EQ(receiver.receive().value_or(""), "one");

  // A port text that is no whole number leaves the stream running.
  type(control("Port"), "");
  EXPECT_TRUE(sender->isSend());
  // The console's field follows the text even when the edit does not touch the stream.
  EXPECT_EQ(console->target_port, "");
  // A whole number stops it, and the panel still offers Disconnect.
  type(control("Port"), port);
  // The port typed is the same as before, so it is the edit that stops the stream and not a
  // changed number.
  EXPECT_FALSE(sender->isSend());
  EXPECT_TRUE(shown(control("Disconnect")));
  EXPECT_FALSE(shown(control("Connect")));
  sender->SendDataToServer("dropped");
  // The short limit is there because a receive that is expected to stay empty uses up its whole
  // wait.
  EXPECT_FALSE(receiver.receive(100).has_value());

  press(control("Disconnect"));
  EXPECT_TRUE(shown(control("Connect")));
  press(control("Connect"));
  ASSERT_TRUE(sender->isSend());
  // Any edit of the address stops it.
  type(control("IP"), "127.0.0.2");
  EXPECT_FALSE(sender->isSend());
  // Typing the old address back does not resume the stream. Disconnect has to be pressed first to
  // bring Connect back, and only Connect starts sending again.
  type(control("IP"), "127.0.0.1");
  press(control("Disconnect"));
  press(control("Connect"));
  sender->SendDataToServer("two");
  EXPECT_EQ(receiver.receive().value_or(""), "two");

  press(control("Disconnect"));
  EXPECT_FALSE(sender->isSend());
  EXPECT_TRUE(shown(control("Connect")));
  EXPECT_FALSE(shown(control("Disconnect")));
}

TEST_F(RobotConsoleTest, ConnectStoresTheTargetAsTypedInRowZero) {
  build();
  // The lookup of a stored target takes place in the first frame, so that frame is run before
  // anything is typed.
  frames(1);
  type(control("IP"), "127.0.0.1");
  type(control("Port"), "8888");
  press(control("Connect"));
  EXPECT_EQ(storedTarget(), (Strings{"0", "127.0.0.1", "8888", ""}));

  // A second Connect updates the same row; texts the sender refuses are stored as typed.
  press(control("Disconnect"));
  type(control("IP"), "not an address");
  type(control("Port"), "88x");
  press(control("Connect"));
  EXPECT_EQ(storedTarget(), (Strings{"0", "not an address", "88x", ""}));
  // The count tells an update from an insert: a second row would leave the read of row zero
  // looking correct.
  EXPECT_EQ(Sqlite_C::Single->GetCount<Table_UDPConfig>(Sqlite_C::kDataBase), 1);
  EXPECT_FALSE(sender->isSend());
  // The sender keeps its last valid port. "88x" is refused as a whole and not cut down to 88.
  EXPECT_EQ(sender->port, 8888);
  EXPECT_TRUE(shown(control("Disconnect")));

  // Disconnect leaves the stored target alone.
  press(control("Disconnect"));
  EXPECT_EQ(storedTarget(), (Strings{"0", "not an address", "88x", ""}));
}

TEST_F(RobotConsoleTest, TheTargetIsRestoredAfterARestartWithoutStartingTheStream) {
  testing_support::UdpTestReceiver receiver;
  const std::string port = std::to_string(receiver.port());
  ConsoleSceneOptions options;
  options.ipText = "192.0.2.1";  // what the scene shows before anything is stored
  options.portText = "9";
  build(options);
  frames(1);
  EXPECT_TRUE(loggedContains("No sqlite data!", LogType::Error));
  EXPECT_EQ(at(control("IP")).getComponent<engine::InputField>()->text(), "192.0.2.1");
  EXPECT_EQ(at(control("Port")).getComponent<engine::InputField>()->text(), "9");
  EXPECT_EQ(sender->pcIP, "127.0.0.1");
  EXPECT_EQ(sender->port, 8888);

  type(control("IP"), "127.0.0.1");
  type(control("Port"), port);
  press(control("Connect"));
  press(control("Disconnect"));

  restartApp();
  // The first start has already logged that there is no data, and the check after the restart
  // would find that old message.
  clearLog();
  frames(1);
  EXPECT_FALSE(loggedContains("No sqlite data!", LogType::Error));
  // Both the empty and the successful lookup are logged at error level, so this message does not
  // mean that something failed.
  EXPECT_TRUE(loggedContains("Read to the database and load", LogType::Error));
  EXPECT_EQ(at(control("IP")).getComponent<engine::InputField>()->text(), "127.0.0.1");
  EXPECT_EQ(at(control("Port")).getComponent<engine::InputField>()->text(), port);
  EXPECT_EQ(console->target_ip, "127.0.0.1");
  EXPECT_EQ(console->target_port, port);
  EXPECT_EQ(sender->pcIP, "127.0.0.1");
  // The stored address equals the sender's default, so it is the port that proves the restored
  // target reached the sender before Connect.
  EXPECT_EQ(sender->port, receiver.port());
  EXPECT_FALSE(sender->isSend());
  EXPECT_TRUE(shown(control("Connect")));
  sender->SendDataToServer("early");
  EXPECT_FALSE(receiver.receive(100).has_value());

  // Connect alone now reaches the restored target.
  press(control("Connect"));
  sender->SendDataToServer("restored");
  EXPECT_EQ(receiver.receive().value_or(""), "restored");
}

TEST_F(RobotConsoleTest, MappingRowsFollowTheTrackerListAndReportEachChoice) {
  build();
  InsertionOrderedMap<std::int64_t, std::string> trackers;
  // The larger key goes in first, so rows sorted by key would come out in the wrong order.
  trackers.insert(30, "T0030");
  trackers.insert(10, "T0010");
  // A choice for a serial that is not in the list, made before the rows exist; loading the rows
  // has to drop it.
  console->SelectMappingValue("T0099", "Pelvis");
  console->LoadMappingButton(trackers);
  EXPECT_TRUE(console->MappingSN_Bone.empty());

  // Rows made while the mapping panel is hidden carry their serial at once and fill their bone
  // lists when the panel first shows.
  std::vector<engine::SceneObject*> made = rows();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0]->name(), "Row0");
  EXPECT_EQ(rowSerial(made[0]), "T0030");
  EXPECT_EQ(rowSerial(made[1]), "T0010");
  press(control("TrackerMapping"));
  for (engine::SceneObject* row : made) {
    EXPECT_EQ(rowBones(row).options(), console->Bonelist);
    EXPECT_EQ(rowBones(row).captionText(), "Null");
  }
  // A row shows "Null" from the start, yet there is no entry for its serial until a choice is
  // made, so callers have to expect a null pointer.
  EXPECT_EQ(console->GetMappingBone("T0030"), nullptr);
  EXPECT_EQ(console->GetMappingBone("T0010"), nullptr);
  // The template row is left as it was.
  EXPECT_EQ(at(kTemplate).transform().find("SN")->object().getComponent<engine::Text>()->text(), "");
  EXPECT_TRUE(at(kTemplate).transform().find("Bone")->object().getComponent<engine::Dropdown>()->options().empty());

  ASSERT_TRUE(rowBones(made[0]).userChoose(4));
  // Fatal, because the next line dereferences the pointer.
  ASSERT_NE(console->GetMappingBone("T0030"), nullptr);
  EXPECT_EQ(*console->GetMappingBone("T0030"), "LeftHand");
  EXPECT_EQ(console->GetMappingBone("T0010"), nullptr);
  EXPECT_TRUE(loggedContains("Selected SN: T0030, Bone: LeftHand", LogType::Error));
  EXPECT_TRUE(loggedContains("Selected bone: LeftHand", LogType::Error));
  ASSERT_TRUE(rowBones(made[0]).userChoose(0));
  // Choosing "Null" by hand stores it as a text, so the entry now exists. This differs from the
  // null pointer of a row that was never touched.
  EXPECT_EQ(*console->GetMappingBone("T0030"), "Null");

  // A rebuild drops every choice and replaces the rows.
  trackers.insert(20, "T0020");
  console->LoadMappingButton(trackers);
  EXPECT_TRUE(console->MappingSN_Bone.empty());
  frames(1);
  // The rows are fetched anew because the rebuild replaced the ones held so far. Three children in
  // all, not five, show that the two old rows are gone.
  made = rows();
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(rowSerial(made[0]), "T0030");
  EXPECT_EQ(rowSerial(made[2]), "T0020");
  EXPECT_EQ(rowBones(made[0]).captionText(), "Null");
  EXPECT_EQ(at(kContent).transform().childCount(), 3);

  // An empty list is a valid rebuild and leaves no rows behind.
  console->LoadMappingButton({});
  frames(1);
  EXPECT_TRUE(rows().empty());
}

}  // namespace
