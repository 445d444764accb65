#pragma once
// The application log. Five kinds of message, each with its text and a stack text (at least the
// file and line of the caller). Two kinds of listener: main-thread listeners see only messages
// logged on the main thread and are called there, in a guard; threaded listeners see every message
// and are called on the thread that logged it. All operations are thread-safe.
#include <atomic>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <exception>

namespace engine {

enum class LogType { Info = 0, Warning = 1, Error = 2, Assert = 3, Exception = 4 };

const char* logTypeName(LogType type);

struct LogMessage {
  LogType type;
  std::string text;
  std::string stack;
  bool onMainThread;
};

class Log {
 public:
  using Listener = std::function<void(const LogMessage&)>;
  using ListenerId = int;

  static void info(std::string_view text, std::source_location where = std::source_location::current());
  static void warning(std::string_view text, std::source_location where = std::source_location::current());
  static void error(std::string_view text, std::source_location where = std::source_location::current());
  static void assertion(std::string_view text, std::source_location where = std::source_location::current());
  // Logs an exception caught by a guard: its message, with the guard's context in the stack text.
  static void exception(const std::exception& e, std::string_view context,
                        std::source_location where = std::source_location::current());
  static void write(LogType type, std::string_view text, std::string stack);

  static ListenerId addMainThreadListener(Listener listener);
  static ListenerId addThreadedListener(Listener listener);
  static void removeListener(ListenerId id);

  // The console sink writes messages of at least this kind to standard error; Info by default.
  static void setConsoleLevel(LogType lowest);
  static void setConsoleEnabled(bool enabled);

  // Drops all listeners and restores the console defaults (tests).
  static void reset();
};

std::string stackText(std::source_location where);

}  // namespace engine
