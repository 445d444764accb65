// The simulated colour camera: frame delivery on its own thread into the registered buffer, the
// callback contract (a close or a withdrawn buffer waits for a callback in flight), reopening, and
// the parameter file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/MainThread.h"
#include "platform/CameraBackend.h"
#include "platform/CameraTestPattern.h"
#include "platform/HXR_EnterpriseCamera.h"
#include "platform/SimulatedCamera.h"
#include "tests/support/EngineFixture.h"

using namespace std::chrono_literals;

namespace {

constexpr int kW = 192, kH = 64;

// Installs a simulated camera as the backend behind the vendor's static calls and owns the buffer
// it draws into. Tests run on the main thread while callbacks come from the camera's thread, so
// what both touch is atomic or locked.
class SimulatedCameraThreaded : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    camera_ = std::make_unique<SimulatedCamera>();
    camera_->setOpenLatency(0ms);
    CameraBackend::install(camera_.get());
    // The camera keeps a raw pointer to this storage once it is registered, so the vector must not
    // be resized while frames can arrive.
    buffer_.assign(kW * kH * 4, 0);
  }
  void TearDown() override {
    // Closing and withdrawing the buffer both wait for a running callback. They come first, while
    // the camera is still installed, so that no frame is being written when the camera and the
    // buffer are destroyed.
    HXR_Enterprise::CloseCameraEx();
    HXR_Enterprise::SetCameraFrameBufferEx(kW, kH, nullptr, {});
    CameraBackend::install(nullptr);
    camera_.reset();
    EngineFixture::TearDown();
  }
  // Brings the camera to the point of delivering. The open is asynchronous and a start on a camera
  // that is not open returns -1, so the wait has to stand between the two.
  void openAndStart(FrameCallback callback) {
    HXR_Enterprise::OpenCameraAsyncEx(nullptr);
    ASSERT_TRUE(camera_->waitForOpens(2s));
    HXR_Enterprise::SetCameraFrameBufferEx(kW, kH, buffer_.data(), std::move(callback));
    ASSERT_EQ(HXR_Enterprise::StartGetImageDataEx(HXRCapture_RenderMode_3D, kW, kH), 0);
  }

  std::unique_ptr<SimulatedCamera> camera_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace

TEST_F(SimulatedCameraThreaded, DeliversNumberedFramesIntoTheBufferBeforeEachCallback) {
  // With rate 0 the camera sends nothing by itself; exactly the frames asked for through
  // deliverFrames arrive.
  camera_->setFrameRate(0);
  std::mutex m;
  std::vector<std::uint32_t> seen;
  std::atomic<bool> onMainThread{false};
  openAndStart([&](const Frame& f) {
    if (engine::isMainThread()) onMainThread = true;
    // Reading inside the callback proves that the picture was complete in the buffer before the
    // call.
    const auto n = CameraTestPattern::read(buffer_.data(), kW, kH, 4);
    std::lock_guard lock(m);
    // The pattern carries 24 bits, so 0xFFFFFFFF can never be a real number and marks a picture
    // that could not be read.
    seen.push_back(n.value_or(0xFFFFFFFF));
    EXPECT_EQ(f.frameNumber & 0xFFFFFF, n.value_or(0xFFFFFFFF));
    EXPECT_EQ(f.width, kW);
  });
  camera_->deliverFrames(25);
  ASSERT_TRUE(camera_->waitForFrames(25, 5s));
  EXPECT_FALSE(onMainThread);
  std::lock_guard lock(m);
  ASSERT_EQ(seen.size(), 25u);
  for (std::uint32_t i = 0; i < 25; ++i) EXPECT_EQ(seen[i], i);
}

TEST_F(SimulatedCameraThreaded, PacesFramesAtTheConfiguredRate) {
  camera_->setFrameRate(100);
  std::atomic<int> frames{0};
  // The clock starts before the camera is opened, so setup time can only lengthen the measured
  // span. Just a lower bound is checked, which a slow machine cannot break.
  const auto start = std::chrono::steady_clock::now();
  openAndStart([&](const Frame&) { ++frames; });
  ASSERT_TRUE(camera_->waitForFrames(20, 5s));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // 20 frames at 100 per second take about 190 ms; a flood would take next to nothing.
  EXPECT_GE(elapsed, 150ms);
}

TEST_F(SimulatedCameraThreaded, CloseWaitsForTheCallbackInFlight) {
  camera_->setFrameRate(0);
  std::atomic<bool> inside{false}, finished{false};
  openAndStart([&](const Frame&) {
    inside = true;
    // The pause keeps the callback running while the main thread calls close. The flag is set only
    // afterwards, so a close that did not wait would find it still false.
    std::this_thread::sleep_for(100ms);
    finished = true;
  });
  camera_->deliverFrames(1);
  while (!inside) std::this_thread::yield();
  HXR_Enterprise::CloseCameraEx();
  EXPECT_TRUE(finished) << "the close returned while the callback still ran";
  EXPECT_FALSE(camera_->isOpen());

  // Withdrawing the buffer likewise.
  inside = finished = false;
  // No buffer is registered again here: the registration outlives the close, and an open and a
  // start are enough.
  HXR_Enterprise::OpenCameraAsyncEx(nullptr);
  ASSERT_TRUE(camera_->waitForOpens(2s));
  HXR_Enterprise::StartGetImageDataEx(HXRCapture_RenderMode_3D, kW, kH);
  camera_->deliverFrames(1);
  while (!inside) std::this_thread::yield();
  HXR_Enterprise::SetCameraFrameBufferEx(kW, kH, nullptr, {});
  EXPECT_TRUE(finished);
}

TEST_F(SimulatedCameraThreaded, ReopenedCameraDeliversIntoTheSameRegistrationAgain) {
  camera_->setFrameRate(0);
  std::atomic<int> frames{0};
  openAndStart([&](const Frame&) { ++frames; });
  camera_->deliverFrames(3);
  ASSERT_TRUE(camera_->waitForFrames(3, 2s));
  HXR_Enterprise::CloseCameraEx();
  // Frames asked for while the camera is closed are kept, not dropped. They arrive after the next
  // start and bring the total from 3 to 5.
  camera_->deliverFrames(2);
  // Gives a frame that was wrongly delivered time to show itself.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(frames, 3) << "nothing while closed";

  // Repeated opens are accepted; delivery needs only a new start.
  HXR_Enterprise::OpenCameraAsyncEx(nullptr);
  HXR_Enterprise::OpenCameraAsyncEx(nullptr);
  ASSERT_TRUE(camera_->waitForOpens(2s));
  EXPECT_EQ(HXR_Enterprise::StartGetImageDataEx(HXRCapture_RenderMode_3D, kW, kH), 0);
  // The awaited number is the total since the camera was made, not since it was reopened.
  ASSERT_TRUE(camera_->waitForFrames(5, 2s));
  EXPECT_EQ(frames, 5);
  EXPECT_EQ(camera_->callCount("SetCameraFrameBufferEx"), 1);
}

TEST_F(SimulatedCameraThreaded, OpenResultsReachTheCallbackOffTheMainThread) {
  // Starts at a value that neither outcome sets, so a callback that never ran is not taken for a
  // refused open.
  std::atomic<int> results{-1};
  std::atomic<bool> onMain{true};
  camera_->setOpenResult(false);
  HXR_Enterprise::OpenCameraAsyncEx([&](bool ok) {
    onMain = engine::isMainThread();
    results = ok ? 1 : 0;
  });
  ASSERT_TRUE(camera_->waitForOpens(2s));
  EXPECT_EQ(results, 0);
  EXPECT_FALSE(onMain);
  EXPECT_FALSE(camera_->isOpen());
  EXPECT_EQ(HXR_Enterprise::StartGetImageDataEx(HXRCapture_RenderMode_3D, kW, kH), -1) << "not open";

  // The bind outcome comes on the main thread with the next frame.
  camera_->setBindResult(true);
  // A plain bool is enough here, because this callback runs on the main thread inside frames().
  bool bound = false;
  HXR_Enterprise::BindEnterpriseService([&](bool ok) { bound = ok && engine::isMainThread(); });
  EXPECT_FALSE(bound);
  frames(1);
  EXPECT_TRUE(bound);
}

TEST_F(SimulatedCameraThreaded, WritesTheParameterFileWhenConfiguredTo) {
  const auto file = temp_.path() / "sdcard" / "Documents" / "camera_params.json";
  // This setting alone must not produce the file, even though the camera is opened.
  HXR_Enterprise::ConfigureEx({{"output-camera-raw-data", "1"}});
  HXR_Enterprise::OpenCameraAsyncEx(nullptr);
  EXPECT_FALSE(std::filesystem::exists(file));

  HXR_Enterprise::ConfigureEx({{"write-camera-params-data", "1"}, {"video-fps", "30"}});
  HXR_Enterprise::OpenCameraAsyncEx(nullptr);
  // The file is checked without waiting for the open, so it has to be written before the call
  // returns.
  ASSERT_TRUE(std::filesystem::exists(file));
  const auto json = nlohmann::json::parse(std::ifstream(file));
  EXPECT_EQ(json["width"], 2048);
  EXPECT_TRUE(json["intrinsics"].contains("fx"));
  EXPECT_EQ(camera_->configuration("output-camera-raw-data"), "1") << "later settings keep earlier ones";
  const auto calls = camera_->calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[2], "ConfigureEx write-camera-params-data=1,video-fps=30");
}
