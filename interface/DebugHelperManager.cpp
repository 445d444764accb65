#include "interface/DebugHelperManager.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <vector>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/Paths.h"
#include "engine/Time.h"

namespace {

// An input/output failure of the log file, as opposed to anything else going wrong.
class LogFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Read by the listener on every thread; a lock here would make the loggers queue up.
std::atomic<DebugHelperManager::Clock> clockSlot{nullptr};

std::chrono::system_clock::time_point now() {
  const DebugHelperManager::Clock clock = clockSlot.load(std::memory_order_acquire);
  return clock ? clock() : std::chrono::system_clock::now();
}

struct LocalTime {
  std::tm tm{};
  int hundredths = 0;
};

LocalTime local(std::chrono::system_clock::time_point time) {
  LocalTime out;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  localtime_r(&seconds, &out.tm);
  auto sinceSecond = time - std::chrono::system_clock::from_time_t(seconds);
  out.hundredths = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10);
  if (out.hundredths < 0) out.hundredths = 0;
  return out;
}

char kindLetter(engine::LogType type) {
  switch (type) {
    case engine::LogType::Error: return 'E';
    case engine::LogType::Assert: return 'A';
    case engine::LogType::Warning: return 'W';
    case engine::LogType::Info: return 'L';
    case engine::LogType::Exception: return 'E';
  }
  return '?';
}

// Appends `text` to the file, opening and closing it; throws LogFileError when that fails.
void appendToFile(const std::string& file, const std::string& text) {
  std::FILE* f = std::fopen(file.c_str(), "ab");
  if (!f) throw LogFileError(std::strerror(errno));
  const bool wrote = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int writeErrno = errno;
  const bool closed = std::fclose(f) == 0;
  if (!wrote) throw LogFileError(std::strerror(writeErrno));
  if (!closed) throw LogFileError(std::strerror(errno));
}

// Queues of loggers that ran: a listener the log is still calling may point at one.
void retain(std::shared_ptr<LogQueue> queue) {
  static std::mutex mutex;
  static std::vector<std::shared_ptr<LogQueue>> kept;
  std::lock_guard lock(mutex);
  kept.push_back(std::move(queue));
}

}  // namespace

void DebugHelperManager::setClock(Clock clock) { clockSlot.store(clock, std::memory_order_release); }

void DebugHelperManager::describe(engine::OperationTable<DebugHelperManager>& ops) {
  ops.add("Refresh", &DebugHelperManager::Refresh);
}

void DebugHelperManager::onCreated() {
  SaveLogLevel = LogLevel::ERROR;
  if (m_isInited.load()) {
    engine::Engine::current().scene().destroy(object());
    return;
  }
  Init();
}

LogLevel DebugHelperManager::LevelOf(engine::LogType type) {
  switch (type) {
    case engine::LogType::Info: return LogLevel::LOG;
    case engine::LogType::Warning: return LogLevel::WARNING;
    case engine::LogType::Assert:
    case engine::LogType::Error:
    case engine::LogType::Exception: return LogLevel::ERROR;
  }
  return LogLevel::ERROR;
}

std::string DebugHelperManager::GetLogFolderPath() { return engine::Paths::dataFolder().string() + "/"; }

void DebugHelperManager::Init() {
  if (m_isInited.load()) return;
  engine::Engine::current().scene().keepAcrossReload(object());
  m_isInited = true;
  running_ = true;

  logTypeLevelDict.clear();
  for (engine::LogType type : {engine::LogType::Info, engine::LogType::Warning, engine::LogType::Assert,
                               engine::LogType::Error, engine::LogType::Exception})
    logTypeLevelDict[type] = LevelOf(type);

  try {
    logFolder = GetLogFolderPath();
    std::filesystem::create_directories(logFolder);
    const LocalTime created = local(now());
    if (IsSameFile) {
      path = logFolder + "/DebugHelper.txt";
    } else {
      char stamp[32];
      std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &created.tm);
      path = fmt::format("{}/DebugHelper_{}.txt", logFolder, stamp);
    }
    char headerTime[32];
    std::strftime(headerTime, sizeof headerTime, "%Y-%m-%d %H:%M:%S", &created.tm);
    std::string header = fmt::format("[{}] - {}\n{}\nLog Format: [时间]-[类型][行号] 消息\n{}\n", kProductName,
                                     headerTime, kEngineVersion, std::string(80, '-'));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw LogFileError(std::strerror(errno));
    const bool wrote = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    const bool closed = std::fclose(f) == 0;
    if (!wrote || !closed) throw LogFileError("the header could not be written");
    engine::Log::info("日志文件已创建：" + path);
  } catch (const std::exception& e) {
    engine::Log::error(std::string("Failed to create log file: ") + e.what());
    m_isInited = false;
    running_ = false;
    return;
  }

  m_vLogs = std::make_shared<LogQueue>(MaxQueued);
  // The log may still call the listener on another thread after it was removed, so what it uses
  // must outlive this component: the queue is kept until the program ends (one per start of the
  // logger). The listener holds just a pointer and the level, which the log copies cheaply on
  // every message.
  retain(m_vLogs);
  listener_ = engine::Log::addThreadedListener(
      [queue = m_vLogs.get(), saveLevel = SaveLogLevel](const engine::LogMessage& message) {
        if (!m_isInited.load(std::memory_order_relaxed)) return;
        if (LevelOf(message.type) < saveLevel) return;
        LogItem item;
        item.messageString = message.text;
        item.stackTrace = message.stack;
        item.logType = message.type;
        item.time = now();
        std::tie(item.fileName, item.lineNumber) = ParseLineNumber(message.stack);
        if (!item.fileName.empty()) item.locationInfo = fmt::format("[{}:{}]", item.fileName, item.lineNumber);
        queue->push(std::move(item));
      });
  engine::Log::info("日志系统已启动（带行号功能）");
}

void DebugHelperManager::onFixedStep() { Refresh(static_cast<float>(engine::Time::fixedStep())); }

// Before the scene is taken down, not only as this component goes: a teardown that is killed half
// way (a thread that does not end, a file still being finished) keeps the last frame's entries.
void DebugHelperManager::onQuit() { WriteWaiting(); }

void DebugHelperManager::onDestroyed() {
  // A copy that removed itself leaves the running logger alone.
  if (!running_) return;
  engine::Log::removeListener(listener_);
  listener_ = 0;
  // What the other components logged while they quit, and since the last fixed step.
  WriteWaiting();
  running_ = false;
  m_isInited = false;
}

std::pair<std::string, int> DebugHelperManager::ParseLineNumber(std::string_view trace) {
  // The first "(at PATH:LINE)": PATH runs as far as it can within its line, LINE is digits. If
  // the first "(at " of a line finds no ":LINE)" after it, no later one on that line can, so each
  // line is looked at once.
  constexpr std::string_view kOpen = "(at ";
  std::size_t from = 0;
  while (from < trace.size()) {
    const std::size_t open = trace.find(kOpen, from);
    if (open == std::string_view::npos) break;
    const std::size_t start = open + kOpen.size();
    std::size_t lineEnd = trace.find('\n', start);
    if (lineEnd == std::string_view::npos) lineEnd = trace.size();
    for (std::size_t close = lineEnd; close-- > start;) {
      if (trace[close] != ')') continue;
      std::size_t digits = close;
      while (digits > start && trace[digits - 1] >= '0' && trace[digits - 1] <= '9') --digits;
      if (digits == close || digits == start || trace[digits - 1] != ':') continue;
      const std::string_view pathText = trace.substr(start, digits - 1 - start);
      const std::string_view lineText = trace.substr(digits, close - digits);
      int line = 0;
      auto [end, ec] = std::from_chars(lineText.data(), lineText.data() + lineText.size(), line);
      if (ec != std::errc() || end != lineText.data() + lineText.size()) return {"", 0};
      const std::size_t slash = pathText.rfind('/');
      return {std::string(slash == std::string_view::npos ? pathText : pathText.substr(slash + 1)), line};
    }
    from = lineEnd;
  }
  return {"", 0};
}

std::string DebugHelperManager::EntryText(const LogItem& item, LogLevel level) {
  const LocalTime at = local(item.time);
  std::string text = fmt::format("{:02}:{:02}:{:02}.{:02}-[{}]{} {}", at.tm.tm_hour, at.tm.tm_min, at.tm.tm_sec,
                                 at.hundredths, kindLetter(item.logType), item.locationInfo, item.messageString);
  if (level == LogLevel::ERROR) text += "\n  --- StackTrace ---\n" + item.stackTrace + "\n";
  text += "\n";
  return text;
}

void DebugHelperManager::Refresh(float /*dt*/) {
  // Entries logged while the drain runs wait for the next fixed step, so that busy threads
  // cannot hold the main thread here.
  if (m_vLogs) Drain(m_vLogs->size());
}

void DebugHelperManager::WriteWaiting() {
  // Threads still logging cannot hold the end for long: at most one queue's worth.
  if (m_vLogs) Drain(m_vLogs->capacity() + 1);
}

void DebugHelperManager::Drain(std::size_t budget) {
  if (!running_ || !m_vLogs || m_vLogs->size() == 0) return;
  try {
    if (std::size_t dropped = m_vLogs->takeDropped()) {
      LogItem notice;
      notice.messageString = fmt::format("[DebugHelperManager] {} log entries were dropped: the queue was full", dropped);
      notice.logType = engine::LogType::Warning;
      notice.time = now();
      try {
        appendToFile(path, EntryText(notice, LogLevel::WARNING));
      } catch (...) {
        m_vLogs->addDropped(dropped);
        throw;
      }
    }
    LogItem item;
    for (; budget > 0 && m_vLogs->takeOldest(item); --budget) {
      try {
        appendToFile(path, EntryText(item, LevelOf(item.logType)));
      } catch (...) {
        m_vLogs->release(std::move(item));
        throw;
      }
      m_vLogs->written();
      failureReported_ = false;
    }
  } catch (const LogFileError& e) {
    ReportWriteFailure(true, e.what());
  } catch (const std::exception& e) {
    ReportWriteFailure(false, e.what());
  }
}

void DebugHelperManager::ReportWriteFailure(bool ioError, const std::string& message) {
  // Every fixed step tries again; saying so every time would fill the queue with the same line.
  if (failureReported_) return;
  failureReported_ = true;
  if (ioError)
    engine::Log::warning("写入日志失败，将重试: " + message);
  else
    engine::Log::error("Critical log error: " + message);
}
