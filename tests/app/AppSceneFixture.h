#pragma once
// The application's own scene in this process, built as main() builds it, on the test's folders and
// the simulated headset, stepped frame by frame with exact deltas; console commands are carried out
// at once. Suites using it are named *Threaded: the scene's camera service works on a thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/OperatorConsole.h"
#include "app/SceneAssembly.h"
#include "engine/Engine.h"
#include "engine/Keyboard.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "platform/EnterpriseDevice.h"
#include "platform/SpeechRecognizer.h"
#include "platform/SpeechService.h"
#include "tests/app/ScopedSimulatedHeadset.h"
#include "tests/support/TempDir.h"
#include "tracking/TrackingData.h"

namespace testing_support {

class AppSceneFixture : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60;

  void SetUp() override {
    engine::Log::reset();
    engine::Log::setConsoleLevel(engine::LogType::Exception);
    listener_ = engine::Log::addThreadedListener([this](const engine::LogMessage& m) {
      std::lock_guard lock(logMutex_);
      log_.push_back(m);
    });
    Robot::TrackingData::ResetSharedState();
    EnterpriseDevice::reset();
    engine::Keyboard::reset();
    SpeechService::reset();
    SpeechRecognizer::reset();
    headset_.emplace();
  }

  void TearDown() override {
    quit();
    headset_.reset();
    engine::Log::removeListener(listener_);
    engine::Log::reset();
    Robot::TrackingData::ResetSharedState();
  }

  // Builds the scene as main() does, with `script` (a file) as --script when one is given.
  void start(const std::string& script = "") {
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
    options.script = script;
    SceneAssembly::build(engine_->scene(), options);
    console_ = engine_->scene().findComponent<OperatorConsole>(true);
    ASSERT_NE(console_, nullptr);
    frames(1);
  }

  void frames(int n) { engine_->stepFrames(n, frameDelta); }
  void quit() {
    if (!engine_) return;
    engine_->shutdown();
    engine_.reset();
  }
  engine::Scene& scene() { return engine_->scene(); }

  std::string console(const std::string& line) {
    std::ostringstream out, err;
    EXPECT_TRUE(console_->execute(line, out, err)) << line << ": " << err.str();
    return out.str();
  }

  std::vector<engine::LogMessage> logged() {
    std::lock_guard lock(logMutex_);
    return log_;
  }
  bool logged(const std::string& part) {
    const auto all = logged();
    return std::any_of(all.begin(), all.end(), [&](const engine::LogMessage& m) { return m.text.find(part) != std::string::npos; });
  }
  int countLogged(const std::string& part, engine::LogType type) {
    const auto all = logged();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const engine::LogMessage& m) {
      return m.type == type && m.text.find(part) != std::string::npos;
    }));
  }

  TempDir dir;
  // The length of a stepped frame; a fixture may choose another (1/64 s is exact in binary).
  double frameDelta = kFrame;
  std::unique_ptr<engine::Engine> engine_;
  OperatorConsole* console_ = nullptr;

 private:
  // One per test, as main() has one per run.
  std::optional<ScopedSimulatedHeadset> headset_;
  engine::Log::ListenerId listener_ = 0;
  std::mutex logMutex_;
  std::vector<engine::LogMessage> log_;
};

}  // namespace testing_support
