#pragma once
// The robot console: the panel on which the user sets up the teleoperation link. The robot model
// and the tracker-to-bone map that every tracking record carries; hand tracking, a joystick switch
// and what the preview shows (virtual robot, tracker markers, pose preview); the receiver's address
// and port, stored in the database and restored at start, with the start and stop of the stream;
// the tracking mode; and one mapping row per discovered tracker, in the device list's order.
//
// The console attaches every control's handler when it is created and has no per-frame work.
// Editing the address or port applies the text at once, which stops a running stream (the sender
// closes its socket) while the panel keeps showing Disconnect.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Scene.h"
#include "engine/panels/Button.h"
#include "engine/panels/InputField.h"
#include "engine/InsertionOrderedMap.h"
#include "tracking/TrackerMappingItem.h"
#include "tracking/TrackingData.h"

class Robot_Console : public engine::Component {
  ENGINE_COMPONENT(Robot_Console)
 public:
  using ObjectRef = engine::Ref<engine::SceneObject>;
  using ButtonRef = engine::Ref<engine::Button>;

  static Robot_Console* Ins;

  // Set in the scene unless said otherwise.
  ObjectRef AdamConsole;
  ObjectRef PosePreviewImage;
  ButtonRef CloseConsoleBtn, OpenConsoleBtn;
  // Covers over parts of the panel; the joystick switch uses items 0, 1, 6 and 7.
  std::vector<ObjectRef> MaskList;
  ButtonRef adam_u_btn, adam_pro_btn;
  // "Adam_U", "Adam_Pro" or empty (none chosen); every record names it.
  std::string RobotType;
  ObjectRef adam_u_obj, adam_pro_obj;
  ButtonRef HandTrackOpenBtn, HandTrackCloseBtn;
  ButtonRef JoyStickOpenBtn, JoyStickCloseBtn;
  ButtonRef RobotVirtualOpenBtn, RobotVirtualCloseBtn;
  ButtonRef BoneVirtualOpenBtn, BoneVirtualCloseBtn;
  ButtonRef PosePreviewOpenBtn, PosePreviewCloseBtn;
  // The last state of each switch.
  bool isJoystick = false, isRobotVirtual = false, isBoneVirtual = false, isPosePreview = false;
  engine::Ref<engine::InputField> ipInputField, portInputField;
  ButtonRef Connect, Disconnect;
  // The address and port last typed or restored, as texts.
  std::string target_ip, target_port;
  ButtonRef MotionTrackerBtn, BodyTrackerBtn;
  ButtonRef TrackerMappingBtn;
  ObjectRef TrackerMappingPanel;
  // The mode last chosen here; there is no way back to None from the console.
  Robot::TrackingData::TrackingType trackingType = Robot::TrackingData::TrackingType::None;
  ObjectRef BodyModelObj, LineModelObj, MotionModelObj, BodyIKModelObj;
  // Parent of the mapping rows.
  ObjectRef MappingContent;
  ButtonRef Close_MappingBtn;
  // The row copied for each tracker.
  engine::Ref<TrackerMappingItem> MappingRowTemplate;
  // Tracker serial -> the bone chosen for it.
  std::map<std::string, std::string, std::less<>> MappingSN_Bone;
  // The bone choices, in the order of a mapping row's list.
  std::vector<std::string> Bonelist;

  static void describe(engine::OperationTable<Robot_Console>& ops);

  // Tracker discovery's rebuild: drops every choice made so far and makes one row per tracker
  // (id -> serial), in the list's order.
  void LoadMappingButton(const InsertionOrderedMap<std::int64_t, std::string>& trackers);

  void OnOpenConsole();
  void OnCloseConsole();
  void OnIPInputEndEdit(const std::string& text);
  void OnPortInputEndEdit(const std::string& text);
  void StartSend();
  void StopSend();
  void OnMotionTrackerBtn();
  void OnBodyTrackerBtn();
  void OnTrackerMappingBtn();
  void OnCloseMappingBtn();
  void OnAdamChoose_Btn(const std::string& type);
  void JudgeShowRobot(const std::string& type);
  void OnHandTrackListen(bool on);
  void OnJoyStickListen(bool on);
  void OnRobotVirtualListen(bool on);
  void OnBoneVirtualListen(bool on);
  void OnPosePreviewListen(bool on);

  void MappingInit();
  void SelectMappingValue(const std::string& serial, const std::string& bone);
  // The bone mapped to `serial`, or null when it has no entry (a row set back to "Null" has one).
  const std::string* GetMappingBone(std::string_view serial) const;

 protected:
  void onCreated() override;
  // Restores the stream target stored in the database; the stream starts only on Connect.
  void onStart() override;
  void onDestroyed() override;

 private:
  void Bind(const ButtonRef& button, void (Robot_Console::*handler)());
  void BindSwitch(const ButtonRef& onButton, const ButtonRef& offButton, void (Robot_Console::*handler)(bool));
  void SetMasks(bool shown);
};
