#pragma once
// The application's own scene on the test's folders, as main() builds it, driven frame by frame
// through its operator console; the log is collected on the logging thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppOptions.h"
#include "app/OperatorConsole.h"
#include "app/SceneAssembly.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "platform/CameraBackend.h"
#include "platform/EnterpriseDevice.h"
#include "platform/SimulatedCamera.h"
#include "tests/support/TempDir.h"
#include "tracking/EnterpriseAPI_RGB.h"
#include "tracking/TrackingData.h"

namespace record_testing {

// Frames of 1/64 s: exact in binary.
constexpr double kFrame = 1.0 / 64;

class RecordSceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::reset();
    engine::Log::setConsoleLevel(engine::LogType::Exception);
    listener_ = engine::Log::addThreadedListener([this](const engine::LogMessage& m) {
      std::lock_guard lock(logMutex_);
      log_.push_back(m.text);
    });
    Robot::TrackingData::ResetSharedState();
    EnterpriseDevice::reset();
  }

  void TearDown() override {
    quit();
    engine::Log::removeListener(listener_);
    engine::Log::reset();
    Robot::TrackingData::ResetSharedState();
  }

  void start() {
    engine::Paths::setDataFolder(dir / "data");
    engine::Paths::setStorageRoot(dir / "sdcard");
    engine::Paths::setAssetsFolder(dir / "assets");
    std::filesystem::create_directories(dir / "data");
    std::filesystem::create_directories(dir / "sdcard");
    engine::Preferences::reload();
    engine_ = std::make_unique<engine::Engine>();
    AppOptions options;
    options.dataDir = (dir / "data").string();
    options.storageRoot = (dir / "sdcard").string();
    options.readStdin = false;
    SceneAssembly::build(engine_->scene(), options);
    console_ = engine_->scene().findComponent<OperatorConsole>(true);
    ASSERT_NE(console_, nullptr);
    frames(1);
  }

  // Until the camera delivers frames and the adapter has read its parameters.
  void waitForCamera() {
    frames(8);
    auto* service = dynamic_cast<SimulatedCamera*>(&CameraBackend::current());
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(service->waitForOpens(std::chrono::seconds(10)));
    frames(32);
    ASSERT_TRUE(service->isDelivering());
  }

  // The video writer finishes its file on its own thread after the recording's stop.
  void waitUntilVideoSaved() {
    const auto writer = EnterpriseAPI_RGB::Ins ? EnterpriseAPI_RGB::Ins->videoWriter() : nullptr;
    ASSERT_NE(writer, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (writer->isRecording() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(writer->isRecording());
  }

  void quit() {
    if (!engine_) return;
    engine_->shutdown();
    engine_.reset();
  }

  void frames(int n) { engine_->stepFrames(n, kFrame); }

  // Frames in about real time, so that the camera service delivers video frames meanwhile.
  void framesInRealTime(int n) {
    for (int i = 0; i < n; ++i) {
      engine_->step(kFrame);
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int>(kFrame * 1e6)));
    }
  }

  std::string console(const std::string& line) {
    std::ostringstream out, err;
    EXPECT_TRUE(console_->execute(line, out, err)) << line << ": " << err.str();
    return out.str();
  }

  bool logged(const std::string& part) {
    std::lock_guard lock(logMutex_);
    return std::any_of(log_.begin(), log_.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
  }

  testing_support::TempDir dir;
  std::unique_ptr<engine::Engine> engine_;
  OperatorConsole* console_ = nullptr;

 private:
  engine::Log::ListenerId listener_ = 0;
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

}  // namespace record_testing
