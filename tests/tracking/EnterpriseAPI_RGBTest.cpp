// The colour camera adapter over the simulated camera service: set-up calls, parameter texts,
// frames into the video writer, pause and resume, and destruction while frames arrive.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/Paths.h"
#include "platform/CameraBackend.h"
#include "platform/CameraTestPattern.h"
#include "platform/HXR_Manager.h"
#include "platform/HeadsetBackend.h"
#include "platform/SimulatedCamera.h"
#include "platform/SimulatedHeadset.h"
#include "storage/FTPManager.h"
#include "tests/support/EngineFixture.h"
#include "tests/tracking/OpenCVRecorderReadBack.h"
#include "tracking/EnterpriseAPI_RGB.h"

using namespace std::chrono_literals;

namespace {

constexpr int kW = 192, kH = 96;

class EnterpriseAPI_RGBThreaded : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    headset_.cameraParams.fx = 1234.5678;
    headset_.cameraParams.fy = 617.283945;
    headset_.cameraParams.cx = 1024.25;
    headset_.cameraParams.cy = 384.125;
    headset_.cameraParams.l_pos = {0.034f, -0.015f, 0.0f};
    headset_.cameraParams.l_rot = {0.0f, 0.1f, 0.0f, 0.994987f};
    headset_.cameraParams.r_pos = {-0.034f, -0.015f, 0.0f};
    headset_.cameraParams.r_rot = {0.0f, -0.1f, 0.0f, 0.994987f};
    previousHeadset_ = HeadsetBackend::install(&headset_);
    camera_.setOpenLatency(0ms);
    camera_.setFrameRate(0);
    previousCamera_ = CameraBackend::install(&camera_);
    descriptor_ = &scene().create("FTPManager").addComponent<FTPManager>();
  }
  void TearDown() override {
    EngineFixture::TearDown();  // the adapter goes with the engine
    CameraBackend::install(previousCamera_);
    HeadsetBackend::install(previousHeadset_);
  }

  // The adapter at a small capture size, with or without its overlay on the same object.
  EnterpriseAPI_RGB& makeAdapter(bool withOverlay = true) {
    engine::SceneObject& object = scene().create("RGBCamera");
    object.setActive(false);
    if (withOverlay) object.addComponent<HXR_CompositionLayer>();
    auto& adapter = object.addComponent<EnterpriseAPI_RGB>();
    adapter.width = kW;
    adapter.height = kH;
    object.setActive(true);
    return adapter;
  }
  // Through the parameter read 0.5 s after creation, which starts delivery.
  // The test driver runs 0.5 s of frames in no real time, so the open is awaited first, as 0.5 s
  // of real time would.
  void untilDelivering() {
    ASSERT_TRUE(camera_.waitForOpens(2s));
    frames(31);
    ASSERT_TRUE(camera_.isDelivering());
  }
  std::string recordingPath(const std::string& name) {
    descriptor_->RecordCameraFilePath = "/sdcard/Download/Other/T-SN/" + name;
    std::filesystem::create_directories(engine::Paths::onStorage("/sdcard/Download/Other/T-SN"));
    return engine::Paths::onStorage(descriptor_->RecordCameraFilePath).string();
  }
  // The writer finishes its file on its own thread after StopWrite.
  void untilSaved(EnterpriseAPI_RGB& adapter) {
    const auto writer = adapter.videoWriter();
    ASSERT_NE(writer, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (writer->isRecording() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(writer->isRecording());
  }
  void deliver(int count) {
    const auto before = camera_.framesDelivered();
    camera_.deliverFrames(count);
    ASSERT_TRUE(camera_.waitForFrames(before + count, 5s));
  }

  SimulatedHeadset headset_;
  SimulatedCamera camera_;
  FTPManager* descriptor_ = nullptr;

 private:
  HeadsetBackend* previousHeadset_ = nullptr;
  CameraBackend* previousCamera_ = nullptr;
};

std::vector<std::uint32_t> frameNumbersIn(const std::string& path, int* width = nullptr, int* height = nullptr,
                                          double* fps = nullptr) {
  std::vector<std::uint32_t> numbers;
  const auto video = testing_support::readBackVideo(path);
  if (fps) *fps = video.fps;
  for (const cv::Mat& f : video.frames) {
    if (width) *width = f.cols;
    if (height) *height = f.rows;
    numbers.push_back(CameraTestPattern::read(f.data, f.cols, f.rows, 3, f.step).value_or(0xFFFFFFFF));
  }
  return numbers;
}

}  // namespace

TEST_F(EnterpriseAPI_RGBThreaded, SetsUpTheServiceAndReadsTheParametersHalfASecondLater) {
  HXR_Manager::EnableVideoSeeThrough = false;
  auto& adapter = makeAdapter(false);
  EXPECT_EQ(EnterpriseAPI_RGB::Ins, &adapter);
  EXPECT_TRUE(HXR_Manager::EnableVideoSeeThrough);
  EXPECT_TRUE(loggedContains("CaptureLib ----  Awake ", engine::LogType::Info));
  EXPECT_TRUE(loggedContains("HXRLog Overlay is null!", engine::LogType::Error));
  EXPECT_TRUE(adapter.overlay) << "one was added";
  EXPECT_EQ(adapter.imgByte.size(), static_cast<std::size_t>(kW * kH * 4));
  const std::vector<std::string> setUp = {
      "InitEnterpriseService False", "BindEnterpriseService",
      "ConfigureEx output-camera-raw-data=1,write-camera-params-data=1,video-fps=30",
      "OpenCameraAsyncEx enable-mctf=1,enable-eis=0,enable-mfnr=1"};
  EXPECT_EQ(camera_.calls(), setUp);
  ASSERT_TRUE(camera_.waitForOpens(2s));
  EXPECT_TRUE(loggedContains("CaptureLib ----  OpenCameraAsync ret=  True", engine::LogType::Info));
  EXPECT_TRUE(std::filesystem::exists(temp_.path() / "sdcard" / "Documents" / "camera_params.json"));
  frames(1);
  EXPECT_TRUE(loggedContains("CaptureLib ----  Output! Bind enterprise service success=True", engine::LogType::Error));

  // Before the read, a header would carry empty texts.
  frames(28);
  EXPECT_TRUE(adapter.fx.empty());
  EXPECT_TRUE(adapter.r_rot.empty());
  EXPECT_FALSE(adapter.isRuning);
  frames(2);
  EXPECT_EQ(adapter.fx, "617.2839");
  EXPECT_EQ(adapter.fy, "617.283945");
  EXPECT_EQ(adapter.cx, "512.125");
  EXPECT_EQ(adapter.cy, "384.125");
  EXPECT_EQ(adapter.l_pos, "(0.03, -0.02, 0.00)");
  EXPECT_EQ(adapter.l_rot, "(0.00000, 0.10000, 0.00000, 0.99499)");
  EXPECT_EQ(adapter.r_pos, "(-0.03, -0.02, 0.00)");
  EXPECT_EQ(adapter.r_rot, "(0.00000, -0.10000, 0.00000, 0.99499)");
  EXPECT_TRUE(adapter.isRuning);
  EXPECT_FALSE(adapter.overlay->enabled()) << "switched off when delivery starts";
  const auto calls = camera_.calls();
  const std::vector<std::string> read(calls.begin() + 4, calls.end());
  const std::vector<std::string> wantRead = {"GetCameraIntrinsicsEx 192 96 76.3499984741211 61.04999923706055",
                                             "GetCameraExtrinsicsEx", "SetCameraFrameBufferEx 192 96 buffer",
                                             "StartGetImageDataEx 2 192 96"};
  EXPECT_EQ(read, wantRead);
  EXPECT_TRUE(loggedContains("CaptureLib ---- StartGetImageData ", engine::LogType::Info));
}

TEST_F(EnterpriseAPI_RGBThreaded, FramesBetweenStartAndStopWriteMakeTheVideo) {
  auto& adapter = makeAdapter();
  untilDelivering();
  deliver(5);  // not writing: these go nowhere
  const std::string path = recordingPath("CameraRecord_T.mp4");
  adapter.StartWrite();
  ASSERT_TRUE(adapter.isWrite);
  auto writer = adapter.videoWriter();
  adapter.StartWrite();
  EXPECT_EQ(adapter.videoWriter(), writer) << "a second start makes no second writer";
  for (int i = 0; i < 4; ++i) {
    deliver(10);
    // Paced so that no frame is dropped.
    for (int wait = 0; wait < 5000 && writer->framesWritten() < static_cast<std::size_t>(10 * (i + 1)); ++wait)
      std::this_thread::sleep_for(1ms);
  }
  adapter.StopWrite();
  EXPECT_FALSE(adapter.isWrite);
  deliver(5);  // stopped again
  untilSaved(adapter);
  EXPECT_EQ(writer->framesWritten(), 40u);

  int w = 0, h = 0;
  double fps = 0;
  const auto numbers = frameNumbersIn(path, &w, &h, &fps);
  EXPECT_EQ(w, kW);
  EXPECT_EQ(h, kH);
  EXPECT_NEAR(fps, 30.0, 0.01);
  ASSERT_EQ(numbers.size(), 40u);
  for (std::uint32_t i = 0; i < 40; ++i) EXPECT_EQ(numbers[i], 5 + i);
}

TEST_F(EnterpriseAPI_RGBThreaded, StopWithoutStartDoesNothingAndAStartWithoutAPathWritesNoFile) {
  auto& adapter = makeAdapter();
  untilDelivering();
  adapter.StopWrite();
  EXPECT_EQ(adapter.videoWriter(), nullptr);
  descriptor_->RecordCameraFilePath.clear();
  adapter.StartWrite();
  EXPECT_TRUE(adapter.isWrite) << "the adapter stays in the writing state";
  EXPECT_TRUE(loggedContains("[OpenCV] Failed to open VideoWriter at ", engine::LogType::Error));
  deliver(3);
  adapter.StopWrite();
  EXPECT_EQ(adapter.videoWriter()->framesWritten(), 0u);
}

TEST_F(EnterpriseAPI_RGBThreaded, TheOldWriterIsGoneBeforeTheNextOneIsBuilt) {
  auto& adapter = makeAdapter();
  untilDelivering();
  recordingPath("first.mp4");
  adapter.StartWrite();
  deliver(3);
  adapter.StopWrite();
  std::weak_ptr<OpenCVRecorder> first = adapter.videoWriter();
  ASSERT_FALSE(first.expired()) << "the released writer stays until the next start";
  recordingPath("second.mp4");
  adapter.StartWrite();
  EXPECT_TRUE(first.expired());
  EXPECT_NE(adapter.videoWriter(), nullptr);
  adapter.StopWrite();
}

TEST_F(EnterpriseAPI_RGBThreaded, PauseKeepsTheVideoOpenAndResumeDeliversIntoIt) {
  auto& adapter = makeAdapter();
  untilDelivering();
  const std::string path = recordingPath("paused.mp4");
  adapter.StartWrite();
  deliver(3);
  eng().setPaused(true);
  EXPECT_FALSE(camera_.isOpen());
  EXPECT_TRUE(adapter.videoWriter()->isRecording());
  eng().setPaused(false);
  ASSERT_TRUE(camera_.waitForOpens(2s));
  EXPECT_TRUE(EnterpriseAPI_RGB::reopen);
  frames(1);
  EXPECT_FALSE(EnterpriseAPI_RGB::reopen);
  EXPECT_TRUE(camera_.isDelivering());
  EXPECT_EQ(camera_.callCount("SetCameraFrameBufferEx"), 1) << "no new registration";
  EXPECT_EQ(camera_.callCount("ConfigureEx"), 1) << "no new configuration";
  deliver(3);
  adapter.StopWrite();
  untilSaved(adapter);
  EXPECT_EQ(frameNumbersIn(path).size(), 6u);

  // A failed reopen leaves delivery stopped.
  eng().setPaused(true);
  camera_.setOpenResult(false);
  eng().setPaused(false);
  ASSERT_TRUE(camera_.waitForOpens(2s));
  frames(1);
  EXPECT_FALSE(camera_.isDelivering());
}

TEST_F(EnterpriseAPI_RGBThreaded, DestroyingTheAdapterWhileFramesArriveIsSafe) {
  camera_.setFrameRate(1000);
  for (int round = 0; round < 3; ++round) {
    auto& adapter = makeAdapter();
    untilDelivering();
    recordingPath("busy.mp4");
    adapter.StartWrite();
    std::this_thread::sleep_for(30ms);
    scene().destroy(adapter.object());
    frames(1);
    EXPECT_FALSE(camera_.isOpen());
    EXPECT_EQ(EnterpriseAPI_RGB::Ins, nullptr);
    const auto after = camera_.framesDelivered();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(camera_.framesDelivered(), after) << "nothing is delivered into the freed buffer";
  }
}

TEST_F(EnterpriseAPI_RGBThreaded, ModeAndRawDataFollowTheDropDownIndex) {
  auto& adapter = makeAdapter();
  const struct {
    int index;
    HXRCaptureRenderMode mode;
  } table[] = {{0, HXRCapture_RenderMode_LEFT},       {1, HXRCapture_RenderMode_RIGHT},
               {3, HXRCapture_RenderMode_Interlace}, {4, HXRCapture_RenderMode_Interlace},
               {-1, HXRCapture_RenderMode_Interlace}, {2, HXRCapture_RenderMode_3D}};
  for (const auto& row : table) {
    adapter.SetMode(row.index);
    EXPECT_EQ(adapter.Mode, row.mode) << row.index;
  }
  EXPECT_TRUE(loggedContains("CaptureLib ----  SetMode ret=  4", engine::LogType::Info));
  adapter.SetRawData(0);
  EXPECT_FALSE(adapter.camera_raw_data);
  adapter.SetRawData(1);
  EXPECT_TRUE(adapter.camera_raw_data);
  adapter.SetRawData(0);
  adapter.OpenCamera();
  EXPECT_EQ(camera_.configuration("output-camera-raw-data"), "0");

  adapter.StartPreview();
  EXPECT_TRUE(adapter.overlay->enabled());
  EXPECT_EQ(camera_.callCount("StartPreviewEx"), 1);
  ASSERT_TRUE(camera_.waitForOpens(2s));
  adapter.Release();
  EXPECT_FALSE(camera_.isOpen());
}
