#pragma once
// A fresh engine per test, with its folders in a temporary folder and the log captured.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "tests/support/TempDir.h"

namespace testing_support {

class EngineFixture : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override {
    engine::Log::reset();
    engine::Log::setConsoleLevel(engine::LogType::Error);
    engine::Paths::setDataFolder(temp_.path() / "data");
    engine::Paths::setStorageRoot(temp_.path() / "sdcard");
    engine::Paths::setAssetsFolder(temp_.path() / "assets");
    engine::Preferences::reload();
    listener_ = engine::Log::addThreadedListener([this](const engine::LogMessage& m) {
      std::lock_guard lock(logMutex_);
      log_.push_back(m);
    });
    engine_ = std::make_unique<engine::Engine>();
  }

  void TearDown() override {
    engine_.reset();
    engine::Log::removeListener(listener_);
    engine::Log::reset();
  }

  // Ends this engine (quit hooks, every object destroyed) and starts a fresh one on the same
  // folders: a second start of the application.
  void restart() {
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>();
  }
  void stop() { engine_.reset(); }

  engine::Engine& eng() { return *engine_; }
  engine::Scene& scene() { return engine_->scene(); }
  void frames(int n, double delta = kFrame) { engine_->stepFrames(n, delta); }

  std::vector<engine::LogMessage> logged() {
    std::lock_guard lock(logMutex_);
    return log_;
  }
  std::vector<std::string> loggedTexts(engine::LogType type) {
    std::vector<std::string> texts;
    for (const auto& m : logged())
      if (m.type == type) texts.push_back(m.text);
    return texts;
  }
  // How many messages of this kind whose text contains `part` were logged.
  int countLogged(const std::string& part, engine::LogType type) {
    int n = 0;
    for (const auto& m : logged())
      if (m.type == type && m.text.find(part) != std::string::npos) ++n;
    return n;
  }
  bool loggedContains(const std::string& part, engine::LogType type) { return countLogged(part, type) > 0; }
  bool loggedContains(const std::string& part) {
    for (const auto& m : logged())
      if (m.text.find(part) != std::string::npos) return true;
    return false;
  }
  void clearLog() {
    std::lock_guard lock(logMutex_);
    log_.clear();
  }

  TempDir temp_;

 private:
  std::unique_ptr<engine::Engine> engine_;
  engine::Log::ListenerId listener_ = 0;
  std::mutex logMutex_;
  std::vector<engine::LogMessage> log_;
};

}  // namespace testing_support
