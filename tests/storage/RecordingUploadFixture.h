#pragma once
// The upload component with its three progress panels, built by the application's own assembly on a
// scene of its own, hooks that the test sets instead of the collection session, and recordings made
// as files on the storage root.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "app/AppOptions.h"
#include "app/SceneParts.h"
#include "engine/Paths.h"
#include "engine/panels/Slider.h"
#include "engine/panels/Text.h"
#include "storage/FTPManager.h"
#include "storage/UpLoadFiles.h"
#include "storage/UploadHooks.h"
#include "tests/storage/StorageFixture.h"

namespace storage_testing {

class RecordingUploadFixture : public StorageFixture {
 public:
  static constexpr const char* kSerial = "SN1";

  struct Panel {
    engine::SceneObject* object = nullptr;
    engine::Text* value = nullptr;
    engine::Slider* slider = nullptr;
  };

  // The local names of one recording, as the recorders write them into the descriptor.
  struct Recording {
    std::string time;
    std::string folderText;  // "/sdcard/Download/Other/<time>-SN1/"
    std::filesystem::path folder;
    std::string tracking, video, audio;  // file names
    std::string trackingBytes, videoBytes, audioBytes;
    std::string remoteFolder(const std::string& task) const { return task + "/" + time + "-" + kSerial; }
    std::filesystem::path local(const std::string& name) const { return folder / name; }
  };

 protected:
  void SetUp() override {
    StorageFixture::SetUp();
    // Generous: a loaded machine still gets every answer (libcurl counts the login in the connect
    // time-out); a test of a stall sets its own.
    UpLoad::UpLoadFiles::SetLimits({30000, 30, 1024, 30});
    buildScene();
  }

  void TearDown() override {
    // The engine goes first: destroying the component ends its worker.
    stop();
    UpLoad::UpLoadFiles::FTPCONSTR.set("");
    UpLoad::UpLoadFiles::FTPUSERNAME.set("user");
    UpLoad::UpLoadFiles::FTPPASSWORD.set("");
    UpLoad::UpLoadFiles::SetLimits({});
    StorageFixture::TearDown();
  }

  // The upload's part of the application's scene (its control and three progress panels as the app
  // makes them), with the test's hooks in place of the collection session's.
  void buildScene() {
    scene().create("Canvas");
    SceneParts::buildUpload(scene(), AppOptions{});
    // The task list beside it asks the collection server at start: no part of these tests.
    scene().find("Canvas/Task")->setActive(false);
    manager = scene().find("Canvas/Upload")->getComponent<FTPManager>();
    txt = panel(manager->Uploading_txt.get(), manager->upload_txt_value.get(), manager->upload_txt_slider.get());
    mp4 = panel(manager->Uploading_mp4.get(), manager->upload_mp4_value.get(), manager->upload_mp4_slider.get());
    wav = panel(manager->Uploading_wav.get(), manager->upload_wav_value.get(), manager->upload_wav_slider.get());
    manager->hooks = UploadHooks{};
    manager->hooks.isRecordingOpen = [this] { return recordingOpen; };
    manager->hooks.isVideoBeingWritten = [this] { return videoWriting; };
    manager->hooks.isAudioCaptured = [this] { return audioCaptured; };
    manager->hooks.serialNumber = [] { return std::string(kSerial); };
    manager->hooks.judgeStartOrStop = [this] {
      ++judged;
      judgedAt = eng().time().gameTime;
    };
  }

  static Panel panel(engine::SceneObject* object, engine::Text* value, engine::Slider* slider) {
    EXPECT_NE(object, nullptr);
    EXPECT_NE(value, nullptr);
    EXPECT_NE(slider, nullptr);
    return {object, value, slider};
  }

  // A recording's three files on the storage root and its names in the descriptor; no audio file
  // (and no audio names) when `audio` is none.
  Recording record(const std::string& time, const std::string& tracking, const std::string& video,
                   const std::optional<std::string>& audio) {
    Recording r;
    r.time = time;
    r.folderText = "/sdcard/Download/Other/" + time + "-" + kSerial + "/";
    r.folder = engine::Paths::onStorage(r.folderText);
    r.tracking = "trackingData_" + time + ".txt";
    r.video = "CameraRecord_" + time + ".mp4";
    r.trackingBytes = tracking;
    r.videoBytes = video;
    testing_support::writeFile(r.local(r.tracking), tracking);
    testing_support::writeFile(r.local(r.video), video);
    manager->FolderPath = r.folderText;
    manager->TimeFolder = time;
    manager->TimeDataDetile = time.substr(0, 4) + time.substr(5, 2) + time.substr(8, 2);
    manager->RecordCameraFile = r.video;
    manager->RecordCameraFilePath = r.folderText + r.video;
    manager->TrackerPointFile = r.tracking;
    manager->TrackerPointFilePath = r.folderText + r.tracking;
    if (audio) {
      r.audio = "AudioRecord_" + time + ".wav";
      r.audioBytes = *audio;
      testing_support::writeFile(r.local(r.audio), *audio);
      manager->voiceFile = r.audio;
      manager->voiceFilePath = r.folderText + r.audio;
    }
    return r;
  }

  // Frames while the worker runs (each frame carries out what it handed over), then the frame that
  // starts the hand-off's wait. False when the worker is still at work after `limit`.
  bool untilUploadEnds(std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (manager->uploadRunning()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    frames(1);
    return true;
  }
  // An upload from the control to its end, the half second of the hand-off included.
  bool upload() {
    manager->UpLoad();
    const bool ended = untilUploadEnds();
    frames(40);
    return ended;
  }

  FTPManager* manager = nullptr;
  Panel txt, mp4, wav;
  bool recordingOpen = false;
  bool videoWriting = false;
  bool audioCaptured = false;
  int judged = 0;
  double judgedAt = -1.0;
};

}  // namespace storage_testing
