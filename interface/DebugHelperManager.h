#pragma once
// The file logger: a text file of the application's error-level messages in the persistent data
// folder, so that the errors of a run can be read afterwards. It listens to the log on every
// thread, queues each message at or above the save level with the source file and line found in
// its stack text, and writes the queue to the file at each fixed step on the main thread, opening
// and closing the file per entry. When the program ends (quit, SIGINT, SIGTERM) whatever still
// waits is written too, also what other components log while they shut down. One logger per
// application; later copies remove themselves.
//
// The log file: "<data>//DebugHelper_yyyy-MM-dd_HH-mm-ss.txt" (or "<data>//DebugHelper.txt" with
// IsSameFile), a four-line header, then one entry per message:
//   14:05:09.37-[E][Recorder.cpp:42] Stop Record Data
//     --- StackTrace ---
//   <stack text>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/Log.h"
#include "engine/Operations.h"
#include "engine/Scene.h"
#include "interface/LogItem.h"
#include "interface/LogLevel.h"
#include "interface/LogQueue.h"

class DebugHelperManager : public engine::Component {
  ENGINE_COMPONENT(DebugHelperManager)
 public:
  static constexpr const char* kProductName = "headset-client";
  static constexpr const char* kEngineVersion = "Engine Version: headset engine stand-in 1.0";
  static constexpr std::size_t kDefaultMaxQueued = 10000;

  LogLevel SaveLogLevel = LogLevel::ERROR;
  bool IsSameFile = false;
  // Entries the queue holds before the oldest give way (set in the scene).
  std::size_t MaxQueued = kDefaultMaxQueued;
  std::shared_ptr<LogQueue> m_vLogs;
  std::string logFolder;
  std::string path;
  std::map<engine::LogType, LogLevel> logTypeLevelDict;

  static inline std::atomic<bool> m_isInited{false};

  // Where the time of an entry or a file name comes from; tests set a fixed clock.
  using Clock = std::chrono::system_clock::time_point (*)();
  static void setClock(Clock clock);

  DebugHelperManager() = default;
  // The listener and the file belong to the one running logger.
  DebugHelperManager(const DebugHelperManager&) = delete;
  DebugHelperManager& operator=(const DebugHelperManager&) = delete;

  static void describe(engine::OperationTable<DebugHelperManager>& ops);

  void Init();
  // Writes the queue to the file; the fixed step's length is not needed.
  void Refresh(float dt);
  // Writes everything waiting, when the program ends: the entries of its last frame have no next
  // fixed step to wait for.
  void WriteWaiting();
  static std::string GetLogFolderPath();
  // The file name and line of the first "(at PATH:LINE)" in a stack text; ("", 0) when there is
  // none. Linear in the text's length.
  static std::pair<std::string, int> ParseLineNumber(std::string_view stackTrace);
  // The text of one entry in the file, line end included.
  static std::string EntryText(const LogItem& item, LogLevel level);
  static LogLevel LevelOf(engine::LogType type);
  bool running() const { return running_; }

 protected:
  void onCreated() override;
  void onFixedStep() override;
  void onQuit() override;
  void onDestroyed() override;

 private:
  void OnLogMessageThread(const engine::LogMessage& message);
  // Writes at most `budget` entries, oldest first; stops at the first that cannot be written.
  void Drain(std::size_t budget);
  void ReportWriteFailure(bool ioError, const std::string& message);

  bool running_ = false;
  engine::Log::ListenerId listener_ = 0;
  // A failing file is reported once, when it starts failing; the next success clears this.
  bool failureReported_ = false;
};
