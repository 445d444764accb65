#pragma once
// An engine with its folders in a temporary folder and the log captured, that a test can restart
// on the same folders (a second start of the application).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "tests/support/TempDir.h"

namespace storage_testing {

class StorageFixture : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override {
    engine::Log::reset();
    engine::Log::setConsoleLevel(engine::LogType::Exception);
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

  // Ends this engine (quit hooks, every object destroyed) and starts a fresh one on the same folders.
  void restart() {
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>();
  }
  void stop() { engine_.reset(); }

  engine::Engine& eng() { return *engine_; }
  engine::Scene& scene() { return engine_->scene(); }
  void frames(int n, double delta = kFrame) { engine_->stepFrames(n, delta); }

  std::filesystem::path dataFolder() const { return temp_.path() / "data"; }
  std::filesystem::path databaseFile() const { return dataFolder() / "DataBase.db"; }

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
  int countLogged(const std::string& part, engine::LogType type) {
    int n = 0;
    for (const auto& m : logged())
      if (m.type == type && m.text.find(part) != std::string::npos) ++n;
    return n;
  }
  bool loggedContains(const std::string& part, engine::LogType type) { return countLogged(part, type) > 0; }
  void clearLog() {
    std::lock_guard lock(logMutex_);
    log_.clear();
  }

  testing_support::TempDir temp_;

 private:
  std::unique_ptr<engine::Engine> engine_;
  engine::Log::ListenerId listener_ = 0;
  std::mutex logMutex_;
  std::vector<engine::LogMessage> log_;
};

// Runs a statement script through another SQLite client (the sqlite3 command-line shell) on the
// same database file; returns what it printed (NULL shown as "<NULL>", columns joined by "|").
struct OtherClientResult {
  int exitCode = -1;
  std::string out;
};

inline OtherClientResult otherClient(const std::filesystem::path& database, const std::string& statements,
                                     const std::filesystem::path& scratch) {
  const std::filesystem::path script = scratch / "other-client.sql";
  testing_support::writeFile(script, statements);
  const std::string command = "sqlite3 -batch -bail -nullvalue '<NULL>' '" + database.string() + "' < '" +
                              script.string() + "' 2>&1";
  OtherClientResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace storage_testing
