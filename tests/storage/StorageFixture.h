#pragma once
// The engine fixture with the database's place, and another SQLite client to check what the
// application stored.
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
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"

namespace storage_testing {

class StorageFixture : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    engine::Log::setConsoleLevel(engine::LogType::Exception);
  }

  std::filesystem::path dataFolder() const { return temp_.path() / "data"; }
  std::filesystem::path databaseFile() const { return dataFolder() / "DataBase.db"; }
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
