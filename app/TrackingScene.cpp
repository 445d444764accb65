// The tracking part of the scene, in two steps. First the state every record carries: the tracker
// settings, the preview rig with the robot models, the robot console. Then what runs on it: the
// tracking blocks, the camera adapter whose capture size the sampler reads, the UDP sender and the
// tick.
//
//   Canvas/TrackerSetting                   TrackerSetting, with HeadTog, ControllerTog,
//                                           HandTrackingTog, HighAccuracy
//   Canvas/OpenConsole                      shows the robot console
//   Canvas/Console                          the robot console's panel, with Robot_Console
//   Canvas/Console/CloseConsole             hides it
//   Canvas/Console/IP, .../Port             the receiver's address and port (input fields)
//   Canvas/Console/Connect, .../Disconnect  start and stop the stream (one shown at a time)
//   Canvas/Console/Adam_U, .../Adam_Pro     the robot model
//   Canvas/Console/BodyTracker, .../MotionTracker
//                                           the tracking mode
//   Canvas/Console/HandTrackOpen, .../HandTrackClose, JoyStickOpen, JoyStickClose,
//     RobotVirtualOpen, RobotVirtualClose, BoneVirtualOpen, BoneVirtualClose, PosePreviewOpen,
//     PosePreviewClose                      the five switches, each a pair of buttons
//   Canvas/Console/Masks/Mask0..Mask7       covers over parts of the panel (joystick switch)
//   Canvas/Console/TrackerMapping           opens the mapping panel
//   Canvas/Console/TrackerMappingPanel      the mapping panel (hidden until opened)
//     .../Close                             closes it
//     .../List/Content/Row0, Row1, ...      one row per tracker: SN (text), Bone (dropdown)
//     .../RowTemplate                       the row template (inactive)
//   Canvas/PosePreview                      the pose-preview image
//   EnterpriseAPI_RGB                       the colour camera adapter, with its overlay layer
//   PreviewTracker                          the preview rig: Trackers (every marker: Head,
//                                           BodyModel/Body/Joint0..23, Lines, MotionModel/
//                                           Tracker0..2, LeftHand/RightHand/Joint0..25,
//                                           LeftController, RightController), BodyCamera, BodyIK
//                                           (the avatar's targets, CCDIKtoBone)
//                                           Avatar (the avatar: full-body solver, limits, the
//                                           arms' CCD chains LeftArmIK/RightArmIK, the hips'
//                                           copy of the pelvis target, the eye's gaze); the
//                                           Lines markers join the body joints
//   Robots/Adam_U, Robots/Adam_Pro          the virtual robot models
//   TrackingBlocks                          body and object tracking blocks (off), switched by
//                                           the toggle Canvas/TrackingBlocks/Show
//   UDPJsonSender                           the stream's sender
//   RecordRGBMP4                            the 60 Hz tick, with the sampler
//   TrackingDataManager                     logs a packaged tracking file (only when it is there)
#include <filesystem>

#include <fmt/format.h>

#include "app/ReplayConsole.h"
#include "app/SceneParts.h"
#include "app/SimConsole.h"
#include "engine/Engine.h"
#include "engine/Paths.h"
#include "engine/panels/Button.h"
#include "engine/panels/Dropdown.h"
#include "engine/panels/Image.h"
#include "engine/panels/InputField.h"
#include "engine/panels/ScrollView.h"
#include "engine/panels/Text.h"
#include "engine/panels/Toggle.h"
#include "platform/HXR_CompositionLayer.h"
#include "platform/HeadsetBackend.h"
#include "engine/render/LineRenderer.h"
#include "platform/BodyTrackerRole.h"
#include "platform/ik/AngleLimit.h"
#include "platform/ik/CcdChainSolver.h"
#include "platform/ik/FullBodySolver.h"
#include "tracking/ApplyLimitsAfterBodyIK.h"
#include "tracking/CCDIKtoBone.h"
#include "tracking/DualChainIKController.h"
#include "tracking/EyeRotationSetter.h"
#include "tracking/HXR_BodyTrackingBlock.h"
#include "tracking/LineConnector.h"
#include "tracking/ObjectTrackingBlock.h"
#include "tracking/StandardizedBoneName.h"
#include "tracking/SyncTransform.h"
#include "tracking/EnterpriseAPI_RGB.h"
#include "tracking/Outline.h"
#include "tracking/PreviewTracker.h"
#include "tracking/RecordRGBMP4.h"
#include "tracking/Robot_Console.h"
#include "tracking/TrackerMappingItem.h"
#include "tracking/TrackerSetting.h"
#include "tracking/TrackingDataManager.h"
#include "tracking/UDPJsonSender.h"

using namespace engine;

namespace SceneParts {

namespace {

// The serials of the trackers the preview shows markers for.
constexpr const char* kTrackerSerials[] = {"T0001", "T0002", "T0003"};

Ref<Button> button(Scene& scene, const char* name, SceneObject& parent, bool shown = true) {
  SceneObject& object = scene.create(name, &parent);
  auto& b = object.addComponent<Button>();
  object.setActive(shown);
  return Ref<Button>(&b);
}

Ref<Button> outlinedButton(Scene& scene, const char* name, SceneObject& parent) {
  Ref<Button> b = button(scene, name, parent);
  b->object().addComponent<Outline>().setEnabled(false);
  return b;
}

void buildTrackerSetting(Scene& scene, SceneObject* canvas) {
  SceneObject& trackerPanel = scene.create("TrackerSetting", canvas);
  auto toggle = [&](const char* name) {
    SceneObject& row = scene.create(name, &trackerPanel);
    return Ref<Toggle>(&row.addComponent<Toggle>());
  };
  const Ref<Toggle> head = toggle("HeadTog");
  const Ref<Toggle> controller = toggle("ControllerTog");
  const Ref<Toggle> hands = toggle("HandTrackingTog");
  const Ref<Toggle> accuracy = toggle("HighAccuracy");
  auto& trackerSetting = trackerPanel.addComponent<TrackerSetting>();
  trackerSetting.HeadTog = head;
  trackerSetting.ControllerTog = controller;
  trackerSetting.HandTrackingTog = hands;
  trackerSetting.HighAccuracy = accuracy;
}

// The lines between the preview's body joints, by joint index.
void buildLines(Scene& scene, SceneObject& lines, SceneObject& body) {
  static constexpr int kPairs[][2] = {{0, 3},   {3, 6},   {6, 9},   {9, 12},  {12, 15}, {0, 1},  {1, 4},
                                      {4, 7},   {7, 10},  {0, 2},   {2, 5},   {5, 8},   {8, 11}, {9, 13},
                                      {13, 16}, {16, 18}, {18, 20}, {20, 22}, {9, 14},  {14, 17}, {17, 19},
                                      {19, 21}, {21, 23}};
  for (const auto& pair : kPairs) {
    SceneObject& line = scene.create(fmt::format("Line{}-{}", pair[0], pair[1]), &lines);
    line.addComponent<LineRenderer>();
    auto& connector = line.addComponent<LineConnector>();
    connector.startPoint = &body.transform().child(pair[0])->object();
    connector.endPoint = &body.transform().child(pair[1])->object();
    connector.lineWidth = 0.01f;
  }
}

// The preview avatar: a skeleton whose arms two CCD chains each bring to the avatar's elbow and hand
// targets, its hips following the pelvis target, its joints held by rotation limits after each
// full-body solve, and an eye that follows the wearer's gaze.
void buildAvatar(Scene& scene, SceneObject& rig, SceneObject& targets) {
  SceneObject& avatar = scene.create("Avatar", &rig);
  avatar.setActive(false);  // the helpers read their references when they are created
  auto& solver = avatar.addComponent<ik::FullBodySolver>();
  auto bone = [&](const char* name, SceneObject& parent, Vector3 offset, float limit) -> SceneObject& {
    SceneObject& b = scene.create(name, &parent);
    b.transform().setLocalPosition(offset);
    b.addComponent<StandardizedBoneName>();
    if (limit > 0) b.addComponent<ik::AngleLimit>().limit = limit;
    return b;
  };
  SceneObject& hips = bone("Hips", avatar, {0, 0.95f, 0}, 0);
  SceneObject& spine = bone("Spine", hips, {0, 0.2f, 0}, 30);
  SceneObject& chest = bone("Chest", spine, {0, 0.25f, 0}, 30);
  SceneObject& neck = bone("Neck", chest, {0, 0.15f, 0}, 40);
  SceneObject& head = bone("Head", neck, {0, 0.1f, 0}, 60);
  SceneObject& eye = bone("LeftEye", head, {-0.03f, 0.06f, 0.08f}, 0);
  SceneObject& gaze = scene.create("GazePoint", &eye);
  eye.addComponent<EyeRotationSetter>().gazePoint = &gaze;

  auto& limits = avatar.addComponent<ApplyLimitsAfterBodyIK>();
  limits.bodyIK = &solver;

  for (const char* side : {"Left", "Right"}) {
    const float x = side[0] == 'L' ? -1.0f : 1.0f;
    SceneObject& shoulder = bone(side[0] == 'L' ? "LeftShoulder" : "RightShoulder", chest, {0.18f * x, 0.2f, 0}, 0);
    SceneObject& upper = bone(side[0] == 'L' ? "LeftUpperArm" : "RightUpperArm", shoulder, {0.12f * x, 0, 0}, 120);
    SceneObject& lower = bone(side[0] == 'L' ? "LeftLowerArm" : "RightLowerArm", upper, {0.28f * x, 0, 0}, 150);
    SceneObject& hand = bone(side[0] == 'L' ? "LeftHand" : "RightHand", lower, {0.26f * x, 0, 0}, 80);
    SceneObject& chains = scene.create(fmt::format("{}ArmIK", side), &avatar);
    auto& elbowChain = scene.create("ElbowChain", &chains).addComponent<ik::CcdChainSolver>();
    elbowChain.bones = {&shoulder, &upper, &lower};
    auto& wristChain = scene.create("WristChain", &chains).addComponent<ik::CcdChainSolver>();
    wristChain.bones = {&upper, &lower, &hand};
    auto& arm = chains.addComponent<DualChainIKController>();
    arm.elbowChainIK = &elbowChain;
    arm.wristChainIK = &wristChain;
    arm.elbowTarget = &targets.transform().find(fmt::format("Elbow_{}", side))->object();
    arm.handTarget = &targets.transform().find(fmt::format("Hand_{}", side))->object();
  }

  // The hips stand over the pelvis target and turn with it.
  auto& hipsSync = avatar.addComponent<SyncTransform>();
  hipsSync.SyncObj = &targets.transform().find("Pelvis")->object();
  SyncBone rule;
  rule.bone = &hips;
  rule.syncPos_x = rule.syncPos_y = rule.syncPos_z = true;
  rule.syncRot_y = true;
  hipsSync.Target.push_back(rule);
  avatar.setActive(true);
}

// The body and object tracking blocks, which show the vendor's tracking directly: off until the
// switch Canvas/TrackingBlocks/Show turns them on (they start body tracking and ask for trackers).
void buildTrackingBlocks(Scene& scene, SceneObject* canvas) {
  SceneObject& blocks = scene.create("TrackingBlocks");
  blocks.setActive(false);
  SceneObject& skeleton = scene.create("Skeleton", &blocks);
  skeleton.setActive(false);  // shown once body tracking has started
  for (const std::string_view name : hxr::kBodyTrackerRoleNames) {
    SceneObject& joint = scene.create(std::string(name), &skeleton);
    scene.create("Cube", &joint);
  }
  auto& body = scene.create("BodyTracking", &blocks).addComponent<HXR_BodyTrackingBlock>();
  body.skeletonJoints = &skeleton;
  SceneObject& markers = scene.create("ObjectTrackers", &blocks);
  markers.setActive(false);  // shown once the trackers are asked for
  for (int i = 0; i < 3; ++i) scene.create(fmt::format("Tracker{}", i), &markers);
  scene.create("ObjectTracking", &blocks).addComponent<ObjectTrackingBlock>().objectTrackers = &markers;

  SceneObject& panel = scene.create("TrackingBlocks", canvas);
  auto& show = scene.create("Show", &panel).addComponent<Toggle>();
  const Ref<SceneObject> root(&blocks);
  show.onValueChanged().addListener([root](bool on) {
    if (SceneObject* b = root.get()) b->setActive(on);
  });
}

// The rig's markers and the avatar's targets; the console shows and hides parts of them.
struct Preview {
  SceneObject* rig = nullptr;
  SceneObject* markers = nullptr;
  SceneObject* bodyModel = nullptr;
  SceneObject* lines = nullptr;
  SceneObject* motionModel = nullptr;
  SceneObject* bodyIK = nullptr;
  SceneObject* leftHand = nullptr;
  SceneObject* rightHand = nullptr;
  SceneObject* adamU = nullptr;
  SceneObject* adamPro = nullptr;
};

Preview buildPreview(Scene& scene) {
  Preview p;
  SceneObject& rig = scene.create("PreviewTracker");
  p.rig = &rig;
  SceneObject& markers = scene.create("Trackers", &rig);
  p.markers = &markers;
  SceneObject& head = scene.create("Head", &markers);
  p.bodyModel = &scene.create("BodyModel", &markers);
  SceneObject& body = scene.create("Body", p.bodyModel);
  for (int i = 0; i < TrackingFrameCache::kBodyCapacity; ++i) scene.create(fmt::format("Joint{}", i), &body);
  p.lines = &scene.create("Lines", &markers);
  p.motionModel = &scene.create("MotionModel", &markers);
  std::vector<MotionTrackingDic> motion;
  for (int i = 0; i < 3; ++i) {
    SceneObject& marker = scene.create(fmt::format("Tracker{}", i), p.motionModel);
    // Shown by tracker discovery once the tracker is connected.
    marker.setActive(false);
    motion.push_back({std::to_string(i + 1), kTrackerSerials[i], Ref<SceneObject>(&marker)});
  }
  p.leftHand = &scene.create("LeftHand", &markers);
  p.rightHand = &scene.create("RightHand", &markers);
  for (int i = 0; i < TrackingFrameCache::kHandCapacity; ++i) {
    scene.create(fmt::format("Joint{}", i), p.leftHand);
    scene.create(fmt::format("Joint{}", i), p.rightHand);
  }
  // Hand tracking, and with it the hand markers, starts off; so does the marker switch.
  p.leftHand->setActive(false);
  p.rightHand->setActive(false);
  SceneObject& leftController = scene.create("LeftController", &markers);
  SceneObject& rightController = scene.create("RightController", &markers);
  markers.setActive(false);
  SceneObject& camera = scene.create("BodyCamera", &rig);
  camera.transform().setPosition({0.0f, 1.2f, 0.0f});

  SceneObject& bodyIK = scene.create("BodyIK", &rig);
  p.bodyIK = &bodyIK;
  auto& ik = bodyIK.addComponent<CCDIKtoBone>();
  for (const char* name : {"Head", "Pelvis", "Spine", "Elbow_Left", "Elbow_Right", "Hand_Left", "Hand_Right",
                           "Foot_Left", "Foot_Right", "Knee_Left", "Knee_Right"})
    ik.boneMappings.push_back({name, Ref<SceneObject>(&scene.create(name, &bodyIK))});

  auto& tracker = rig.addComponent<PreviewTracker>();
  tracker.TrackerObj = &markers;
  tracker.headTrans = &head;
  tracker.bodyParent = &body;
  tracker.handParent_left = p.leftHand;
  tracker.handParent_right = p.rightHand;
  tracker.motionSN = std::move(motion);
  tracker.control_left = &leftController;
  tracker.control_right = &rightController;
  tracker.BodyCamera = &camera;
  // After the rig: their after-frame calls then see the markers and targets of this frame.
  buildLines(scene, *p.lines, body);
  buildAvatar(scene, rig, bodyIK);

  SceneObject& robots = scene.create("Robots");
  p.adamU = &scene.create("Adam_U", &robots);
  p.adamPro = &scene.create("Adam_Pro", &robots);
  p.adamU->setActive(false);
  p.adamPro->setActive(false);
  return p;
}

void buildConsole(Scene& scene, SceneObject* canvas, const Preview& preview) {
  const Ref<Button> open = button(scene, "OpenConsole", *canvas);
  SceneObject& panel = scene.create("Console", canvas);
  // The references are in place before the console is created: it attaches its handlers then.
  panel.setActive(false);
  auto& console = panel.addComponent<Robot_Console>();
  console.AdamConsole = &panel;
  console.OpenConsoleBtn = open;
  console.CloseConsoleBtn = button(scene, "CloseConsole", panel);

  // The fields start empty: Connect sends to what they show.
  console.ipInputField = &scene.create("IP", &panel).addComponent<InputField>();
  console.portInputField = &scene.create("Port", &panel).addComponent<InputField>();
  console.Connect = button(scene, "Connect", panel);
  console.Disconnect = button(scene, "Disconnect", panel, false);

  console.adam_u_btn = outlinedButton(scene, "Adam_U", panel);
  console.adam_pro_btn = outlinedButton(scene, "Adam_Pro", panel);
  console.adam_u_obj = preview.adamU;
  console.adam_pro_obj = preview.adamPro;
  console.BodyTrackerBtn = outlinedButton(scene, "BodyTracker", panel);
  console.MotionTrackerBtn = outlinedButton(scene, "MotionTracker", panel);

  // Every switch starts off: its on button shows.
  console.HandTrackOpenBtn = button(scene, "HandTrackOpen", panel);
  console.HandTrackCloseBtn = button(scene, "HandTrackClose", panel, false);
  console.JoyStickOpenBtn = button(scene, "JoyStickOpen", panel);
  console.JoyStickCloseBtn = button(scene, "JoyStickClose", panel, false);
  console.RobotVirtualOpenBtn = button(scene, "RobotVirtualOpen", panel);
  console.RobotVirtualCloseBtn = button(scene, "RobotVirtualClose", panel, false);
  console.BoneVirtualOpenBtn = button(scene, "BoneVirtualOpen", panel);
  console.BoneVirtualCloseBtn = button(scene, "BoneVirtualClose", panel, false);
  console.PosePreviewOpenBtn = button(scene, "PosePreviewOpen", panel);
  console.PosePreviewCloseBtn = button(scene, "PosePreviewClose", panel, false);

  SceneObject& masks = scene.create("Masks", &panel);
  for (int i = 0; i < 8; ++i) console.MaskList.emplace_back(&scene.create(fmt::format("Mask{}", i), &masks));

  console.TrackerMappingBtn = button(scene, "TrackerMapping", panel);
  SceneObject& mapping = scene.create("TrackerMappingPanel", &panel);
  console.TrackerMappingPanel = &mapping;
  console.Close_MappingBtn = button(scene, "Close", mapping);
  SceneObject& list = scene.create("List", &mapping);
  SceneObject& content = scene.create("Content", &list);
  list.addComponent<ScrollView>().setContent(&content);
  console.MappingContent = &content;
  SceneObject& rowTemplate = scene.create("RowTemplate", &mapping);
  rowTemplate.setActive(false);
  auto& row = rowTemplate.addComponent<TrackerMappingItem>();
  row.SNtext = &scene.create("SN", &rowTemplate).addComponent<Text>();
  row.dropdown = &scene.create("Bone", &rowTemplate).addComponent<Dropdown>();
  console.MappingRowTemplate = &row;
  mapping.setActive(false);

  SceneObject& posePreview = scene.create("PosePreview", canvas);
  posePreview.addComponent<Image>();
  posePreview.setActive(false);
  console.PosePreviewImage = &posePreview;

  console.BodyModelObj = preview.bodyModel;
  console.LineModelObj = preview.lines;
  console.MotionModelObj = preview.motionModel;
  console.BodyIKModelObj = preview.bodyIK;

  panel.setActive(true);
}

}  // namespace

void buildTrackingState(Scene& scene, const AppOptions& /*options*/) {
  SceneObject* canvas = scene.find("Canvas");
  // The state every record carries comes first, so that it is in place before the first tick.
  buildTrackerSetting(scene, canvas);
  // The rig before the console: the console's switches reach its markers.
  const Preview preview = buildPreview(scene);
  buildConsole(scene, canvas, preview);
}

void buildTrackingStream(Scene& scene, const AppOptions& /*options*/) {
  SceneObject* canvas = scene.find("Canvas");
  buildTrackingBlocks(scene, canvas);
  // The sampler reads the camera's capture size at the first tick; one adapter owns the camera.
  if (!scene.findComponent<EnterpriseAPI_RGB>(true)) {
    SceneObject& cameraObject = scene.create("EnterpriseAPI_RGB");
    cameraObject.addComponent<HXR_CompositionLayer>();
    cameraObject.addComponent<EnterpriseAPI_RGB>();
  }

  scene.create("UDPJsonSender").addComponent<UDPJsonSender>();
  scene.create("RecordRGBMP4").addComponent<RecordRGBMP4>();

  // The debugging logger of a recorded file joins the scene when the file is packaged with it.
  std::error_code ec;
  if (std::filesystem::is_regular_file(Paths::assetsFolder() / TrackingDataManager::kFileName, ec))
    scene.create("TrackingDataManager").addComponent<TrackingDataManager>();

  addReplayConsole();
}

void buildTracking(Scene& scene, const AppOptions& options) {
  // The vendor's per-frame step raises the tracker events at the start of every frame.
  HeadsetBackend::attachToFrameLoop(Engine::current());
  SimConsole::registerCommands();

  buildTrackingState(scene, options);
  buildTrackingStream(scene, options);
}

}  // namespace SceneParts
