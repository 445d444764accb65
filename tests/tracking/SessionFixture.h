#pragma once
// The tracking scene with what a collection session needs beside it: the database and its facade,
// the text-file helper and the recording descriptor (the app's storage part), the UDP sender, the
// tick with the recording, and the session panel built by the app's session part (collect button
// with its faces and guard, clock, serial text). The wall clock the recording names are read from is pinned, the colour
// camera and the device service are stand-ins the test controls.
//
// Tests arrange files on the storage first, then call build().
#include <time.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/SceneParts.h"
#include "engine/Time.h"
#include "engine/panels/Button.h"
#include "engine/panels/Image.h"
#include "engine/panels/Text.h"
#include "platform/CameraBackend.h"
#include "platform/EnterpriseDevice.h"
#include "platform/RequestExternalPlugin.h"
#include "platform/RuntimePermissions.h"
#include "platform/SimulatedCamera.h"
#include "storage/FTPManager.h"
#include "storage/Sqlite_C.h"
#include "storage/Table_RecordData.h"
#include "storage/TxtFileManager.h"
#include "storage/WriteDataToSqlite.h"
#include "tests/support/TempDir.h"
#include "tests/tracking/TrackingSceneFixture.h"
#include "tracking/CollectSetting.h"
#include "tracking/RecordEvent.h"
#include "tracking/RecordRGBMP4.h"
#include "tracking/UDPJsonSender.h"

namespace testing_support {

class SessionFixture : public TrackingSceneFixture {
 protected:
  using WallTime = std::chrono::system_clock::time_point;

  // 2025-03-07 14:05:09 local time, the example of the folder names.
  static WallTime localWallTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
  }

  static inline WallTime pinnedWall;
  // Every reading of the clock after the first is one second later than the one before.
  static inline int wallReadings = 0;
  static inline bool wallAdvances = false;
  // The clock runs on with the frames' real time, as the headset's does, from the pinned reading.
  static WallTime pinnedWallClock() {
    const int readings = wallReadings++;
    const auto running = std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(engine::Time::unscaledTime()));
    return (wallAdvances ? pinnedWall + std::chrono::seconds(readings) : pinnedWall) + running;
  }

  void SetUp() override {
    TrackingSceneFixture::SetUp();
    EnterpriseDevice::reset();
    EnterpriseDevice::setSerial(serial);
    RequestExternalPlugin::reset();
    RuntimePermissions::reset();
    previousCamera_ = CameraBackend::install(&cameraService);
    pinnedWall = localWallTime(2025, 3, 7, 14, 5, 9);
    wallReadings = 0;
    wallAdvances = false;
    RecordRGBMP4::SetWallClock(&pinnedWallClock);
  }

  void TearDown() override {
    RecordRGBMP4::SetWallClock(nullptr);
    TrackingSceneFixture::TearDown();
    CameraBackend::install(previousCamera_);
    EnterpriseDevice::reset();
    RuntimePermissions::reset();
  }

  // The storage part and the session part of the application's scene, with the sender and the
  // tick between them, where the app's tracking part puts them (the tracking fixture has already
  // built the app's tracking state: settings, rig, console).
  void build() {
    const AppOptions app;
    SceneParts::buildStorage(scene(), app);
    descriptor = scene().find("Canvas/Upload")->getComponent<FTPManager>();
    sender = &scene().create("UDPJsonSender").addComponent<UDPJsonSender>();
    recorder = &scene().create("RecordRGBMP4").addComponent<RecordRGBMP4>();

    // The bootstrap the session part adds is no part of these tests: it goes before its first
    // frame, and the frame timing it set is undone (the tests step frames longer than its cap).
    const double largestDelta = engine::Time::largestDelta();
    const double fixedStep = engine::Time::fixedStep();
    const int targetFrameRate = engine::Time::targetFrameRate();
    SceneParts::buildSession(scene(), app);
    scene().destroyImmediate(*scene().find("ScenesManager"));
    engine::Time::setLargestDelta(largestDelta);
    engine::Time::setFixedStep(fixedStep);
    engine::Time::setTargetFrameRate(targetFrameRate);

    session = scene().find("Canvas/Collect")->getComponent<CollectSetting>();
    collectButton = session->StartCollect.get();
    startFace = session->ShowStartRecord.get();
    stopFace = session->ShowStopRecord.get();
    clock = session->timeFrame.get();
    serialText = session->SNShow.get();
    // The first frame runs the first-frame calls: the task id is read, the button wired.
    frames(1);
  }

  // The headset's storage as the application names it ("/sdcard/...") on the test's root.
  static std::filesystem::path storage(const std::string& sdcardPath) { return engine::Paths::onStorage(sdcardPath); }

  std::filesystem::path trackingFile() const { return storage(descriptor->TrackerPointFilePath); }

  // The lines of a file, each without its "\n"; a last line without one is kept too.
  static std::vector<std::string> lines(const std::filesystem::path& file) {
    const std::string text = readFile(file);
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      if (end == std::string::npos) {
        out.push_back(text.substr(start));
        break;
      }
      out.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }

  int loggedCount(const std::string& text, engine::LogType type) {
    int n = 0;
    for (const auto& m : logged())
      if (m.type == type && m.text == text) ++n;
    return n;
  }
  int recordingsOpened() { return loggedCount("Start Record Data", engine::LogType::Error); }

  // The recordings' rows, once every row handed over at a stop is written.
  std::vector<std::string> row(const std::string& id) {
    waitForRows();
    return Sqlite_C::Single->TabToList<Table_RecordData>(Sqlite_C::kDataBase, id);
  }
  int rowCount() {
    waitForRows();
    return Sqlite_C::Single->GetCount<Table_RecordData>(Sqlite_C::kDataBase);
  }
  static void waitForRows() {
    if (WriteDataToSqlite::ins) WriteDataToSqlite::ins->WaitForRecordRows();
  }

  std::string serial = "PA7X10MGH2050";
  SimulatedCamera cameraService;
  FTPManager* descriptor = nullptr;
  UDPJsonSender* sender = nullptr;
  RecordRGBMP4* recorder = nullptr;
  CollectSetting* session = nullptr;
  engine::Button* collectButton = nullptr;
  engine::SceneObject* startFace = nullptr;
  engine::SceneObject* stopFace = nullptr;
  engine::Text* clock = nullptr;
  engine::Text* serialText = nullptr;

 private:
  CameraBackend* previousCamera_ = nullptr;
};

}  // namespace testing_support
