/*
 * Turns each log call into one LogMessage, prints it to standard error if the console filter lets
 * it through, then hands it to the listeners on the calling thread. The five level functions all
 * end in write(), which does both steps. Listeners and console settings live in one process-wide
 * state, while the nesting depth is kept per thread.
 */
#include "engine/Log.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "engine/MainThread.h"

namespace engine {
namespace {

struct ListenerEntry {
  Log::ListenerId id;
  bool threaded;
  Log::Listener listener;
};

struct LogState {
  std::mutex mutex;
  std::vector<ListenerEntry> listeners;
  Log::ListenerId nextId = 1;
  std::atomic<int> consoleLevel{static_cast<int>(LogType::Info)};
  std::atomic<bool> consoleEnabled{true};
  // Separate from `mutex`, so slow console output doesn't hold up adding or removing listeners.
  std::mutex consoleMutex;
};

// Built on first use, so logging already works while other globals are being initialised.
LogState& state() {
  static LogState s;
  return s;
}

// A listener that logs must not recurse without end, nor deadlock.
thread_local int dispatchDepth = 0;

}  // namespace

const char* logTypeName(LogType type) {
  switch (type) {
    case LogType::Info: return "Info";
    case LogType::Warning: return "Warning";
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Exception: return "Exception";
  }
  return "?";
}

std::string stackText(std::source_location where) {
  return fmt::format("{} (at {}:{})", where.function_name(), where.file_name(), where.line());
}

void Log::info(std::string_view text, std::source_location where) { write(LogType::Info, text, stackText(where)); }
void Log::warning(std::string_view text, std::source_location where) { write(LogType::Warning, text, stackText(where)); }
void Log::error(std::string_view text, std::source_location where) { write(LogType::Error, text, stackText(where)); }
void Log::assertion(std::string_view text, std::source_location where) { write(LogType::Assert, text, stackText(where)); }

void Log::exception(const std::exception& e, std::string_view context, std::source_location where) {
  write(LogType::Exception, e.what(), fmt::format("{}\n{}", context, stackText(where)));
}

void Log::write(LogType type, std::string_view text, std::string stack) {
  LogState& s = state();
  LogMessage message{type, std::string(text), std::move(stack), isMainThread()};

  // The level filters the console only: at Warning (1) an Info message (0) isn't printed but still
  // reaches listeners.
  if (s.consoleEnabled.load(std::memory_order_relaxed) &&
      static_cast<int>(type) >= s.consoleLevel.load(std::memory_order_relaxed)) {
    std::lock_guard lock(s.consoleMutex);
    std::fprintf(stderr, "[%s] %s\n", logTypeName(type), message.text.c_str());
  }

  // Depths 0 to 4 dispatch, so a listener that logs on every call gets five nested rounds; the
  // sixth message goes to the console at most.
  if (dispatchDepth > 4) return;
  // Calling from a copy, with the mutex released, lets a listener log, add or remove listeners
  // without deadlock. A listener removed meanwhile may still get this message.
  std::vector<ListenerEntry> snapshot;
  {
    std::lock_guard lock(s.mutex);
    snapshot = s.listeners;
  }
  ++dispatchDepth;
  for (const ListenerEntry& entry : snapshot) {
    if (!entry.threaded && !message.onMainThread) continue;
    try {
      entry.listener(message);
    } catch (const std::exception& e) {
      std::lock_guard lock(s.consoleMutex);
      // Printed directly, since logging it would call the failing listener again.
      std::fprintf(stderr, "[Exception] log listener: %s\n", e.what());
    } catch (...) {
      std::lock_guard lock(s.consoleMutex);
      std::fprintf(stderr, "[Exception] log listener: unknown exception\n");
    }
  }
  --dispatchDepth;
}

Log::ListenerId Log::addMainThreadListener(Listener listener) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.listeners.push_back({s.nextId, false, std::move(listener)});
  return s.nextId++;
}

Log::ListenerId Log::addThreadedListener(Listener listener) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.listeners.push_back({s.nextId, true, std::move(listener)});
  return s.nextId++;
}

void Log::removeListener(ListenerId id) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.listeners, [id](const ListenerEntry& e) { return e.id == id; });
}

void Log::setConsoleLevel(LogType lowest) { state().consoleLevel = static_cast<int>(lowest); }
void Log::setConsoleEnabled(bool enabled) { state().consoleEnabled = enabled; }

// nextId keeps counting, so an id from before the reset can't remove a listener added later.
void Log::reset() {
  LogState& s = state();
  {
    std::lock_guard lock(s.mutex);
    s.listeners.clear();
  }
  s.consoleLevel = static_cast<int>(LogType::Info);
  s.consoleEnabled = true;
}

}  // namespace engine
