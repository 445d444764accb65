#pragma once
// Rich-text colour tags for log and panel texts: the 22 named colours and their colour texts.
#include <string>
#include <string_view>

enum class DebugColor {
  aqua = 0, black, blue, brown, cyan, darkblue, fuchsia, green, grey, lightblue, lime,
  magenta, maroon, navy, olive, orange, purple, red, silver, teal, white, yellow
};

class iDebug {
 public:
  // "#ff0000ff" for red; "" for a value outside the table.
  static std::string GetHexValue(DebugColor color);
  // Logs at info level the name in the colour's markup, followed by the message.
  static void QueueLog(std::string_view name, std::string_view message, DebugColor color);
  // "<color=#ff0000ff>text</color>": the markup is kept as text; the panels show it as written.
  static std::string Colored(std::string_view text, DebugColor color);

  // Kept for callers written against the helper's quiet forms: they log nothing.
  static void Log(std::string_view message, DebugColor color);
  static std::string Color(std::string_view message, DebugColor color);
  static void log(std::string_view message, DebugColor color);
  static void log(std::string_view name, std::string_view message, DebugColor color);
};
