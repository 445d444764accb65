#pragma once
// The robot console with its panel, the preview rig with its markers and avatar targets, the
// database with its settings facade, the UDP sender and the tracker settings, laid out as in the
// application's scene, on a simulated headset whose tracker events reach the frame loop. The engine
// can be restarted on the same data folder (a second start of the application).
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/panels/Button.h"
#include "engine/panels/Dropdown.h"
#include "engine/panels/Image.h"
#include "engine/panels/InputField.h"
#include "engine/panels/ScrollView.h"
#include "engine/panels/Text.h"
#include "platform/HeadsetBackend.h"
#include "platform/SimulatedHeadset.h"
#include "storage/Sqlite_C.h"
#include "storage/WriteDataToSqlite.h"
#include "tests/storage/StorageFixture.h"
#include "tracking/CCDIKtoBone.h"
#include "tracking/EnterpriseAPI_RGB.h"
#include "tracking/Outline.h"
#include "tracking/PreviewTracker.h"
#include "tracking/Robot_Console.h"
#include "tracking/TrackerMappingItem.h"
#include "tracking/TrackerSetting.h"
#include "tracking/TrackingData.h"
#include "tracking/UDPJsonSender.h"

namespace console_testing {

// What the scene holds; the defaults are the application's.
struct ConsoleSceneOptions {
  bool storage = true;
  int masks = 8;
  int bodyMarkers = 24;
  std::vector<std::string> markerSerials = {"T0001", "T0002", "T0003"};
  std::string ipText;  // the fields' text as the scene sets it
  std::string portText;
};

class ConsoleSceneFixture : public storage_testing::StorageFixture {
 protected:
  void SetUp() override {
    StorageFixture::SetUp();
    Robot::TrackingData::ResetSharedState();
    sim.setClock([this] { return clockSeconds; });
    previous_ = HeadsetBackend::install(&sim);
    // The adapter's capture size is all the sampler reads of it; no camera is opened.
    EnterpriseAPI_RGB::Ins = &camera;
    HeadsetBackend::attachToFrameLoop(eng());
  }

  void TearDown() override {
    if (EnterpriseAPI_RGB::Ins == &camera) EnterpriseAPI_RGB::Ins = nullptr;
    StorageFixture::TearDown();
    HeadsetBackend::install(previous_);
    Robot::TrackingData::ResetSharedState();
  }

  void build(const ConsoleSceneOptions& options = {}) {
    options_ = options;
    engine::Scene& s = scene();
    if (options.storage) {
      s.create("Storage").addComponent<Sqlite_C>();
      facade = &s.create("Settings").addComponent<WriteDataToSqlite>();
    }
    trackerSetting = &s.create("TrackerSetting").addComponent<TrackerSetting>();
    sender = &s.create("UDPJsonSender").addComponent<UDPJsonSender>();
    buildRig(options);
    buildConsole(options);
  }

  // Ends the engine, starts a new one on the same folders and builds the same scene again.
  void restartApp() {
    restart();
    HeadsetBackend::attachToFrameLoop(eng());
    build(options_);
  }

  engine::SceneObject& at(const std::string& path) {
    engine::SceneObject* o = scene().find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  bool shown(const std::string& path) { return at(path).activeSelf(); }
  void press(const std::string& path) {
    auto* b = at(path).getComponent<engine::Button>();
    std::string why;
    if (!b || !b->press(&why)) throw std::runtime_error("cannot press " + path + ": " + why);
  }
  void type(const std::string& path, const std::string& text) {
    auto* f = at(path).getComponent<engine::InputField>();
    std::string why;
    if (!f || !f->userType(text, &why)) throw std::runtime_error("cannot type into " + path + ": " + why);
  }
  bool outlined(const std::string& path) {
    auto* o = at(path).getComponent<Outline>();
    return o && o->enabled();
  }
  // The mapping rows that stay after this frame, in their order.
  std::vector<engine::SceneObject*> rows() {
    std::vector<engine::SceneObject*> out;
    for (engine::Transform* t : at(kContent).transform().children())
      if (!t->object().destroyRequested()) out.push_back(&t->object());
    return out;
  }
  std::string rowSerial(engine::SceneObject* row) { return row->transform().find("SN")->object().getComponent<engine::Text>()->text(); }
  engine::Dropdown& rowBones(engine::SceneObject* row) {
    return *row->transform().find("Bone")->object().getComponent<engine::Dropdown>();
  }

  static constexpr const char* kContent = "Canvas/Console/TrackerMappingPanel/List/Content";
  static constexpr const char* kTemplate = "Canvas/Console/TrackerMappingPanel/RowTemplate";

  SimulatedHeadset sim;
  double clockSeconds = 0.0;
  EnterpriseAPI_RGB camera;
  WriteDataToSqlite* facade = nullptr;
  TrackerSetting* trackerSetting = nullptr;
  UDPJsonSender* sender = nullptr;
  Robot_Console* console = nullptr;
  PreviewTracker* rig = nullptr;
  CCDIKtoBone* ik = nullptr;

 private:
  void buildRig(const ConsoleSceneOptions& options) {
    engine::Scene& s = scene();
    engine::SceneObject& root = s.create("PreviewTracker");
    engine::SceneObject& markers = s.create("Trackers", &root);
    engine::SceneObject& head = s.create("Head", &markers);
    engine::SceneObject& bodyModel = s.create("BodyModel", &markers);
    engine::SceneObject& body = s.create("Body", &bodyModel);
    for (int i = 0; i < options.bodyMarkers; ++i) s.create(fmt::format("Joint{}", i), &body);
    s.create("Lines", &markers);
    engine::SceneObject& motionModel = s.create("MotionModel", &markers);
    std::vector<MotionTrackingDic> motion;
    for (std::size_t i = 0; i < options.markerSerials.size(); ++i) {
      engine::SceneObject& marker = s.create(fmt::format("Tracker{}", i), &motionModel);
      marker.setActive(false);
      motion.push_back({std::to_string(i + 1), options.markerSerials[i], engine::Ref<engine::SceneObject>(&marker)});
    }
    engine::SceneObject& left = s.create("LeftHand", &markers);
    engine::SceneObject& right = s.create("RightHand", &markers);
    for (int i = 0; i < 26; ++i) {
      s.create(fmt::format("Joint{}", i), &left);
      s.create(fmt::format("Joint{}", i), &right);
    }
    left.setActive(false);
    right.setActive(false);
    engine::SceneObject& leftController = s.create("LeftController", &markers);
    engine::SceneObject& rightController = s.create("RightController", &markers);
    markers.setActive(false);
    engine::SceneObject& bodyCamera = s.create("BodyCamera", &root);
    bodyCamera.transform().setPosition({0.0f, 1.2f, 0.0f});
    engine::SceneObject& bodyIK = s.create("BodyIK", &root);
    ik = &bodyIK.addComponent<CCDIKtoBone>();
    for (const char* name : {"Head", "Pelvis", "Spine", "Elbow_Left", "Elbow_Right", "Hand_Left", "Hand_Right",
                             "Foot_Left", "Foot_Right", "Knee_Left", "Knee_Right"})
      ik->boneMappings.push_back({name, engine::Ref<engine::SceneObject>(&s.create(name, &bodyIK))});

    rig = &root.addComponent<PreviewTracker>();
    rig->TrackerObj = &markers;
    rig->headTrans = &head;
    rig->bodyParent = &body;
    rig->handParent_left = &left;
    rig->handParent_right = &right;
    rig->motionSN = std::move(motion);
    rig->control_left = &leftController;
    rig->control_right = &rightController;
    rig->BodyCamera = &bodyCamera;

    engine::SceneObject& robots = s.create("Robots");
    s.create("Adam_U", &robots).setActive(false);
    s.create("Adam_Pro", &robots).setActive(false);
  }

  engine::Ref<engine::Button> button(const char* name, engine::SceneObject& parent, bool visible = true,
                                     bool outline = false) {
    engine::SceneObject& o = scene().create(name, &parent);
    auto& b = o.addComponent<engine::Button>();
    if (outline) o.addComponent<Outline>().setEnabled(false);
    o.setActive(visible);
    return engine::Ref<engine::Button>(&b);
  }

  void buildConsole(const ConsoleSceneOptions& options) {
    engine::Scene& s = scene();
    engine::SceneObject& canvas = s.create("Canvas");
    const engine::Ref<engine::Button> open = button("OpenConsole", canvas);
    engine::SceneObject& panel = s.create("Console", &canvas);
    panel.setActive(false);
    Robot_Console& c = panel.addComponent<Robot_Console>();
    c.AdamConsole = &panel;
    c.OpenConsoleBtn = open;
    c.CloseConsoleBtn = button("CloseConsole", panel);
    auto& ip = s.create("IP", &panel).addComponent<engine::InputField>();
    ip.setTextWithoutNotify(options.ipText);
    auto& port = s.create("Port", &panel).addComponent<engine::InputField>();
    port.setTextWithoutNotify(options.portText);
    c.ipInputField = &ip;
    c.portInputField = &port;
    c.Connect = button("Connect", panel);
    c.Disconnect = button("Disconnect", panel, false);
    c.adam_u_btn = button("Adam_U", panel, true, true);
    c.adam_pro_btn = button("Adam_Pro", panel, true, true);
    c.adam_u_obj = scene().find("Robots/Adam_U");
    c.adam_pro_obj = scene().find("Robots/Adam_Pro");
    c.BodyTrackerBtn = button("BodyTracker", panel, true, true);
    c.MotionTrackerBtn = button("MotionTracker", panel, true, true);
    c.HandTrackOpenBtn = button("HandTrackOpen", panel);
    c.HandTrackCloseBtn = button("HandTrackClose", panel, false);
    c.JoyStickOpenBtn = button("JoyStickOpen", panel);
    c.JoyStickCloseBtn = button("JoyStickClose", panel, false);
    c.RobotVirtualOpenBtn = button("RobotVirtualOpen", panel);
    c.RobotVirtualCloseBtn = button("RobotVirtualClose", panel, false);
    c.BoneVirtualOpenBtn = button("BoneVirtualOpen", panel);
    c.BoneVirtualCloseBtn = button("BoneVirtualClose", panel, false);
    c.PosePreviewOpenBtn = button("PosePreviewOpen", panel);
    c.PosePreviewCloseBtn = button("PosePreviewClose", panel, false);
    engine::SceneObject& masks = s.create("Masks", &panel);
    for (int i = 0; i < options.masks; ++i) c.MaskList.emplace_back(&s.create(fmt::format("Mask{}", i), &masks));
    c.TrackerMappingBtn = button("TrackerMapping", panel);
    engine::SceneObject& mapping = s.create("TrackerMappingPanel", &panel);
    c.TrackerMappingPanel = &mapping;
    c.Close_MappingBtn = button("Close", mapping);
    engine::SceneObject& list = s.create("List", &mapping);
    engine::SceneObject& content = s.create("Content", &list);
    list.addComponent<engine::ScrollView>().setContent(&content);
    c.MappingContent = &content;
    engine::SceneObject& rowTemplate = s.create("RowTemplate", &mapping);
    rowTemplate.setActive(false);
    auto& row = rowTemplate.addComponent<TrackerMappingItem>();
    row.SNtext = &s.create("SN", &rowTemplate).addComponent<engine::Text>();
    row.dropdown = &s.create("Bone", &rowTemplate).addComponent<engine::Dropdown>();
    c.MappingRowTemplate = &row;
    mapping.setActive(false);
    engine::SceneObject& pose = s.create("PosePreview", &canvas);
    pose.addComponent<engine::Image>();
    pose.setActive(false);
    c.PosePreviewImage = &pose;
    c.BodyModelObj = scene().find("PreviewTracker/Trackers/BodyModel");
    c.LineModelObj = scene().find("PreviewTracker/Trackers/Lines");
    c.MotionModelObj = scene().find("PreviewTracker/Trackers/MotionModel");
    c.BodyIKModelObj = scene().find("PreviewTracker/BodyIK");
    panel.setActive(true);
    console = &c;
  }

  ConsoleSceneOptions options_;
  HeadsetBackend* previous_ = nullptr;
};

}  // namespace console_testing
