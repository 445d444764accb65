#pragma once
// The robot console with its panel, the preview rig with its markers and avatar targets, the
// database with its settings facade, the UDP sender and the tracker settings, built by the
// application's own storage and tracking assembly, on a simulated headset whose tracker events reach
// the frame loop. The tick stays off (the tests sample and send by hand) and the camera adapter is
// only its capture size. The engine can be restarted on the same data folder (a second start of the
// application).
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/AppOptions.h"
#include "app/SceneParts.h"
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

// What the scene holds; the defaults are the application's, the others are made by trimming what the
// application built.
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
  }

  void TearDown() override {
    if (EnterpriseAPI_RGB::Ins == camera) EnterpriseAPI_RGB::Ins = nullptr;
    StorageFixture::TearDown();
    HeadsetBackend::install(previous_);
    Robot::TrackingData::ResetSharedState();
  }

  void build(const ConsoleSceneOptions& options = {}) {
    options_ = options;
    engine::Scene& s = scene();
    s.create("Canvas");
    // The adapter's capture size is all the sampler reads of it: placed inactive, it opens no
    // camera, and the tracking part makes no other.
    engine::SceneObject& cameraObject = s.create("EnterpriseAPI_RGB");
    cameraObject.setActive(false);
    camera = &cameraObject.addComponent<EnterpriseAPI_RGB>();
    EnterpriseAPI_RGB::Ins = camera;
    const AppOptions app;
    if (options.storage) {
      SceneParts::buildStorage(s, app);
      facade = at("Canvas/Settings").getComponent<WriteDataToSqlite>();
    }
    SceneParts::buildTracking(s, app);
    at("RecordRGBMP4").setActive(false);
    trackerSetting = s.findComponent<TrackerSetting>(true);
    sender = s.findComponent<UDPJsonSender>(true);
    console = at("Canvas/Console").getComponent<Robot_Console>();
    rig = at("PreviewTracker").getComponent<PreviewTracker>();
    ik = at("PreviewTracker/BodyIK").getComponent<CCDIKtoBone>();
    trim(options);
  }

  // Ends the engine, starts a new one on the same folders and builds the same scene again.
  void restartApp() {
    restart();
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
  EnterpriseAPI_RGB* camera = nullptr;
  WriteDataToSqlite* facade = nullptr;
  TrackerSetting* trackerSetting = nullptr;
  UDPJsonSender* sender = nullptr;
  Robot_Console* console = nullptr;
  PreviewTracker* rig = nullptr;
  CCDIKtoBone* ik = nullptr;

 private:
  // The shorter lists and other serials some tests ask for, cut from the application's own.
  void trim(const ConsoleSceneOptions& options) {
    if (options.masks < static_cast<int>(console->MaskList.size()))
      console->MaskList.resize(static_cast<std::size_t>(options.masks));
    engine::SceneObject& body = at("PreviewTracker/Trackers/BodyModel/Body");
    for (int i = body.transform().childCount() - 1; i >= options.bodyMarkers; --i)
      scene().destroyImmediate(body.transform().child(i)->object());
    for (std::size_t i = 0; i < rig->motionSN.size() && i < options.markerSerials.size(); ++i)
      rig->motionSN[i].SN = options.markerSerials[i];
    console->ipInputField->setTextWithoutNotify(options.ipText);
    console->portInputField->setTextWithoutNotify(options.portText);
  }

  ConsoleSceneOptions options_;
  HeadsetBackend* previous_ = nullptr;
};

}  // namespace console_testing
