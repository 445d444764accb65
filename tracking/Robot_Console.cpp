/*
 * Ties the console panel's controls to the tracking sampler, the UDP sender, the stored stream
 * target and the preview objects in the scene. onCreated attaches the listeners and sets the first
 * visibility; onStart then passes the stored address and port through the same handlers that edits
 * use. The handlers keep the panel's state in fields and derive visibility from it, so a robot
 * model depends on both the chosen type and the robot switch. The other components are looked up
 * through their static instances at each call and may be absent, in which case the panel still
 * updates itself.
 */
#include "tracking/Robot_Console.h"

#include <array>
#include <cstddef>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Transform.h"
#include "storage/WriteDataToSqlite.h"
#include "tracking/Outline.h"
#include "tracking/PreviewTracker.h"
#include "tracking/UDPJsonSender.h"

// Null until a console is created and again after it is destroyed, so users have to test it first.
Robot_Console* Robot_Console::Ins = nullptr;

namespace {

// The masks the joystick switch covers and uncovers.
constexpr std::array<std::size_t, 4> kJoystickMasks{0, 1, 6, 7};

// A reference that yields no object is skipped, so handlers can name controls the scene leaves
// unset.
void show(const engine::Ref<engine::SceneObject>& object, bool shown) {
  if (engine::SceneObject* o = object.get()) o->setActive(shown);
}

// Switches the button's whole scene object, not just the button component.
void show(const engine::Ref<engine::Button>& button, bool shown) {
  if (engine::Button* b = button.get()) b->object().setActive(shown);
}

// Needs an Outline on the button's own object; a button without one stays as it is.
void highlight(const engine::Ref<engine::Button>& button, bool on) {
  if (engine::Button* b = button.get())
    if (Outline* outline = b->getComponent<Outline>()) outline->setEnabled(on);
}

// One of the switches' button pairs: the on button shows while the switch is off, the off button
// while it is on.
void swapPair(const engine::Ref<engine::Button>& onButton, const engine::Ref<engine::Button>& offButton, bool on) {
  show(onButton, !on);
  show(offButton, on);
}

}  // namespace

// The names are plain text that the compiler does not compare with the methods: renaming a method
// leaves its registered name as it was.
void Robot_Console::describe(engine::OperationTable<Robot_Console>& ops) {
  ops.add("OnOpenConsole", &Robot_Console::OnOpenConsole);
  ops.add("OnCloseConsole", &Robot_Console::OnCloseConsole);
  ops.add("OnIPInputEndEdit", &Robot_Console::OnIPInputEndEdit);
  ops.add("OnPortInputEndEdit", &Robot_Console::OnPortInputEndEdit);
  ops.add("StartSend", &Robot_Console::StartSend);
  ops.add("StopSend", &Robot_Console::StopSend);
  ops.add("OnMotionTrackerBtn", &Robot_Console::OnMotionTrackerBtn);
  ops.add("OnBodyTrackerBtn", &Robot_Console::OnBodyTrackerBtn);
  ops.add("OnTrackerMappingBtn", &Robot_Console::OnTrackerMappingBtn);
  ops.add("OnCloseMappingBtn", &Robot_Console::OnCloseMappingBtn);
  ops.add("OnAdamChoose_Btn", &Robot_Console::OnAdamChoose_Btn);
  ops.add("OnHandTrackListen", &Robot_Console::OnHandTrackListen);
  ops.add("OnJoyStickListen", &Robot_Console::OnJoyStickListen);
  ops.add("OnRobotVirtualListen", &Robot_Console::OnRobotVirtualListen);
  ops.add("OnBoneVirtualListen", &Robot_Console::OnBoneVirtualListen);
  ops.add("OnPosePreviewListen", &Robot_Console::OnPosePreviewListen);
  ops.add("SelectMappingValue", &Robot_Console::SelectMappingValue);
}

// ---- creation

void Robot_Console::Bind(const ButtonRef& button, void (Robot_Console::*handler)()) {
  if (!button) return;
  // Controls may outlive the console; a click then finds it missing and does nothing.
  const engine::Ref<Robot_Console> self(this);
  button->onClick().addListener([self, handler] {
    if (self) (self.get()->*handler)();
  });
}

// Both buttons share one handler, which gets true from the on button and false from the off
// button. The handlers bound this way call swapPair, so the clicked button hides and its
// counterpart takes its place. Either button may be unset.
void Robot_Console::BindSwitch(const ButtonRef& onButton, const ButtonRef& offButton,
                               void (Robot_Console::*handler)(bool)) {
  const engine::Ref<Robot_Console> self(this);
  if (onButton)
    onButton->onClick().addListener([self, handler] {
      if (self) (self.get()->*handler)(true);
    });
  if (offButton)
    offButton->onClick().addListener([self, handler] {
      if (self) (self.get()->*handler)(false);
    });
}

void Robot_Console::onCreated() {
  Ins = this;
  const engine::Ref<Robot_Console> self(this);

  Bind(OpenConsoleBtn, &Robot_Console::OnOpenConsole);
  Bind(CloseConsoleBtn, &Robot_Console::OnCloseConsole);
  // Listens for value changes, not for the end of editing, so a partly entered address can already
  // reach target_ip and the sender.
  if (ipInputField)
    ipInputField->onValueChanged().addListener([self](const std::string& text) {
      if (self) self->OnIPInputEndEdit(text);
    });
  if (portInputField)
    portInputField->onValueChanged().addListener([self](const std::string& text) {
      if (self) self->OnPortInputEndEdit(text);
    });
  Bind(Connect, &Robot_Console::StartSend);
  Bind(Disconnect, &Robot_Console::StopSend);
  Bind(MotionTrackerBtn, &Robot_Console::OnMotionTrackerBtn);
  Bind(BodyTrackerBtn, &Robot_Console::OnBodyTrackerBtn);
  Bind(TrackerMappingBtn, &Robot_Console::OnTrackerMappingBtn);
  Bind(Close_MappingBtn, &Robot_Console::OnCloseMappingBtn);

  MappingInit();

  // No stream runs yet, so Connect is the button offered; StartSend and StopSend swap the two from
  // here on.
  show(Connect, true);
  show(Disconnect, false);

  // The body, motion and line models stay hidden until a tracking mode button is pressed.
  // BodyIKModelObj is shown from the start and no handler below changes it.
  show(BodyModelObj, false);
  show(MotionModelObj, false);
  show(LineModelObj, false);
  show(BodyIKModelObj, true);

  // The texts passed here must match those compared in OnAdamChoose_Btn and JudgeShowRobot
  // exactly; any other text selects neither robot.
  if (adam_u_btn)
    adam_u_btn->onClick().addListener([self] {
      if (self) self->OnAdamChoose_Btn("Adam_U");
    });
  if (adam_pro_btn)
    adam_pro_btn->onClick().addListener([self] {
      if (self) self->OnAdamChoose_Btn("Adam_Pro");
    });
  BindSwitch(HandTrackOpenBtn, HandTrackCloseBtn, &Robot_Console::OnHandTrackListen);
  BindSwitch(JoyStickOpenBtn, JoyStickCloseBtn, &Robot_Console::OnJoyStickListen);
  BindSwitch(RobotVirtualOpenBtn, RobotVirtualCloseBtn, &Robot_Console::OnRobotVirtualListen);
  BindSwitch(BoneVirtualOpenBtn, BoneVirtualCloseBtn, &Robot_Console::OnBoneVirtualListen);
  BindSwitch(PosePreviewOpenBtn, PosePreviewCloseBtn, &Robot_Console::OnPosePreviewListen);
}

// Positions run from 0 for "Null" to 7 for "RightFoot"; a name inserted in the middle shifts those
// after it.
void Robot_Console::MappingInit() {
  Bonelist = {"Null", "LeftElbow", "RightElbow", "Pelvis", "LeftHand", "RightHand", "LeftFoot", "RightFoot"};
}

// Restores the target only; the stream itself waits for StartSend. Each early return leaves the
// target and the input fields untouched.
void Robot_Console::onStart() {
  if (!WriteDataToSqlite::ins) {
    engine::Log::warning("[Robot_Console] no WriteDataToSqlite in the scene: the stream target is not restored");
    return;
  }
  std::vector<std::string> udpconfig;
  if (!WriteDataToSqlite::ins->GetUDPConfig(udpconfig)) {
    engine::Log::error("No sqlite data!");
    return;
  }
  // A successful read without columns means there is nothing to restore, so it passes without a
  // log line.
  if (udpconfig.empty()) return;
  // ID, IP, Port, Other.
  if (udpconfig.size() < 3) {
    engine::Log::warning(fmt::format("[Robot_Console] the stored stream target has {} columns, 3 needed; not restored",
                                     udpconfig.size()));
    return;
  }
  OnIPInputEndEdit(udpconfig[1]);
  OnPortInputEndEdit(udpconfig[2]);
  // Already applied above: putting the texts into the fields is not another edit.
  if (ipInputField) ipInputField->setTextWithoutNotify(udpconfig[1]);
  if (portInputField) portInputField->setTextWithoutNotify(udpconfig[2]);
  engine::Log::error("Read to the database and load");
}

// ---- the panel

void Robot_Console::OnOpenConsole() { show(AdamConsole, true); }

void Robot_Console::OnCloseConsole() { show(AdamConsole, false); }

void Robot_Console::OnTrackerMappingBtn() { show(TrackerMappingPanel, true); }

void Robot_Console::OnCloseMappingBtn() { show(TrackerMappingPanel, false); }

// ---- address, port and the stream

void Robot_Console::OnIPInputEndEdit(const std::string& text) {
  // Kept here even without a sender, so that StartSend can hand the text over later.
  target_ip = text;
  if (UDPJsonSender::Ins) UDPJsonSender::Ins->OnIPInputEndEdit(text);
}

void Robot_Console::OnPortInputEndEdit(const std::string& text) {
  target_port = text;
  if (UDPJsonSender::Ins) UDPJsonSender::Ins->OnPortInputEndEdit(text);
}

void Robot_Console::StartSend() {
  if (UDPJsonSender::Ins) {
    // Both texts are handed over again before the start, because the sender may not have been
    // there when they were entered.
    UDPJsonSender::Ins->OnIPInputEndEdit(target_ip);
    UDPJsonSender::Ins->OnPortInputEndEdit(target_port);
    UDPJsonSender::Ins->StartSend();
  } else {
    engine::Log::warning("[Robot_Console] no UDPJsonSender in the scene: nothing is sent");
  }
  show(Connect, false);
  show(Disconnect, true);
  // Stored as typed, also when the sender refused the texts.
  if (WriteDataToSqlite::ins)
    WriteDataToSqlite::ins->SetUDPConfig(target_ip, target_port, "", "0");
  else
    engine::Log::warning("[Robot_Console] no WriteDataToSqlite in the scene: the stream target is not stored");
}

// target_ip and target_port stay as they are, so the next StartSend uses the same target.
void Robot_Console::StopSend() {
  if (UDPJsonSender::Ins) UDPJsonSender::Ins->StopSend();
  show(Connect, true);
  show(Disconnect, false);
}

// ---- robot and switches

void Robot_Console::OnAdamChoose_Btn(const std::string& type) {
  // Remembered even while the robot switch is off: choosing "Adam_U" then shows nothing, but a
  // later OnRobotVirtualListen(true) reads it and shows adam_u_obj. An empty type clears both
  // outlines and hides both models.
  RobotType = type;
  highlight(adam_u_btn, type == "Adam_U");
  highlight(adam_pro_btn, type == "Adam_Pro");
  JudgeShowRobot(type);
}

void Robot_Console::JudgeShowRobot(const std::string& type) {
  show(adam_u_obj, isRobotVirtual && type == "Adam_U");
  show(adam_pro_obj, isRobotVirtual && type == "Adam_Pro");
}

void Robot_Console::OnHandTrackListen(bool on) {
  // The sampler's switch is static, so it is set even when there is no PreviewTracker whose hand
  // objects could follow.
  Robot::TrackingData::SetHandTrackingOn(on);
  swapPair(HandTrackOpenBtn, HandTrackCloseBtn, on);
  if (PreviewTracker::Ins) {
    show(PreviewTracker::Ins->handParent_left, on);
    show(PreviewTracker::Ins->handParent_right, on);
  }
}

// A short list is reported but still used as far as it goes: with 7 items, masks 0, 1 and 6 change
// and 7 is skipped.
void Robot_Console::SetMasks(bool shown) {
  if (MaskList.size() < 8)
    engine::Log::warning(fmt::format(
        "[Robot_Console] MaskList holds {} items; the joystick switch covers items 0, 1, 6 and 7", MaskList.size()));
  for (const std::size_t i : kJoystickMasks)
    if (i < MaskList.size()) show(MaskList[i], shown);
}

// The two directions are not symmetrical. Switching on only hides the masks; switching off also
// turns off the robot and bone displays and clears the robot choice, and switching on again does
// not bring them back.
void Robot_Console::OnJoyStickListen(bool on) {
  isJoystick = on;
  swapPair(JoyStickOpenBtn, JoyStickCloseBtn, on);
  if (on) {
    SetMasks(false);
    return;
  }
  SetMasks(true);
  OnRobotVirtualListen(false);
  OnBoneVirtualListen(false);
  // Empties RobotType, so turning the robot switch on afterwards shows no model until a robot is
  // chosen again.
  OnAdamChoose_Btn("");
}

void Robot_Console::OnRobotVirtualListen(bool on) {
  isRobotVirtual = on;
  swapPair(RobotVirtualOpenBtn, RobotVirtualCloseBtn, on);
  JudgeShowRobot(RobotType);
}

void Robot_Console::OnBoneVirtualListen(bool on) {
  isBoneVirtual = on;
  swapPair(BoneVirtualOpenBtn, BoneVirtualCloseBtn, on);
  if (PreviewTracker::Ins) show(PreviewTracker::Ins->TrackerObj, on);
}

void Robot_Console::OnPosePreviewListen(bool on) {
  isPosePreview = on;
  swapPair(PosePreviewOpenBtn, PosePreviewCloseBtn, on);
  show(PosePreviewImage, on);
}

// ---- tracking mode

void Robot_Console::OnBodyTrackerBtn() {
  highlight(MotionTrackerBtn, false);
  highlight(BodyTrackerBtn, true);
  // The sampler's mode and the console's own trackingType are separate values and have to change
  // together, here and in OnMotionTrackerBtn.
  Robot::TrackingData::SetTrackingType(Robot::TrackingData::TrackingType::Body);
  trackingType = Robot::TrackingData::TrackingType::Body;
  show(BodyModelObj, true);
  show(LineModelObj, true);
  show(MotionModelObj, false);
}

void Robot_Console::OnMotionTrackerBtn() {
  highlight(MotionTrackerBtn, true);
  highlight(BodyTrackerBtn, false);
  Robot::TrackingData::SetTrackingType(Robot::TrackingData::TrackingType::Motion);
  trackingType = Robot::TrackingData::TrackingType::Motion;
  show(BodyModelObj, false);
  show(LineModelObj, false);
  show(MotionModelObj, true);
}

// ---- tracker mapping

void Robot_Console::LoadMappingButton(const InsertionOrderedMap<std::int64_t, std::string>& trackers) {
  // Dropped before any early return: even when no rows can be rebuilt, GetMappingBone finds
  // nothing until SelectMappingValue is called again.
  MappingSN_Bone.clear();

  engine::SceneObject* content = MappingContent.get();
  if (!content) {
    engine::Log::warning("[Robot_Console] no MappingContent: the mapping rows are not rebuilt");
    return;
  }
  // The template may itself be a child of MappingContent, so its address is kept to spare it in
  // the loop that destroys the old rows.
  const engine::SceneObject* templateObject = MappingRowTemplate ? &MappingRowTemplate->object() : nullptr;
  engine::Scene& scene = content->scene();
  // A copy of the children list: destroying does not unlink them before the end of the frame.
  const std::vector<engine::Transform*> rows = content->transform().children();
  for (engine::Transform* row : rows)
    if (&row->object() != templateObject) scene.destroy(row->object());

  if (!templateObject) {
    if (!trackers.empty()) engine::Log::warning("[Robot_Console] no MappingRowTemplate: no mapping rows are made");
    return;
  }
  // Two trackers give "Row0" and "Row1", in the map's order. Destroyed rows remain children until
  // the frame ends, so for that time an old and a new row can bear the same name.
  int index = 0;
  for (const auto& [id, serial] : trackers) {
    engine::SceneObject& row = scene.instantiate(*templateObject, content);
    // Rows are reached by their place in the list.
    row.setName(fmt::format("Row{}", index++));
    // A template kept hidden gives hidden copies.
    row.setActive(true);
    auto* item = row.getComponent<TrackerMappingItem>();
    if (!item) continue;
    // Also for a row not yet created (the mapping panel hidden): its serial goes into its own text.
    item->AdoptOwnParts();
    if (item->SNtext) item->SNtext->setText(serial);
  }
}

// A second choice for the same serial replaces the first. Two serials may hold the same bone, as
// nothing here compares them.
void Robot_Console::SelectMappingValue(const std::string& serial, const std::string& bone) {
  MappingSN_Bone[serial] = bone;
  engine::Log::error("Selected SN: " + serial + ", Bone: " + bone);
}

// Gives null when the serial has no choice, whereas a stored "Null" comes back as a pointer to
// that text. The pointer leads into the map, so it must not be kept across LoadMappingButton,
// which clears the map.
const std::string* Robot_Console::GetMappingBone(std::string_view serial) const {
  const auto it = MappingSN_Bone.find(serial);
  return it == MappingSN_Bone.end() ? nullptr : &it->second;
}

void Robot_Console::onDestroyed() {
  // If a newer console has already taken Ins, destroying the older one must not clear it.
  if (Ins == this) Ins = nullptr;
}
