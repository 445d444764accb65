/*
 * Looks up colour texts by enum value and wraps log names in colour markup; Colored builds on
 * GetHexValue, and QueueLog on Colored.
 */
#include "interface/feedback/iDebug.h"

#include <array>

#include "engine/Log.h"

namespace {
// Indexed by DebugColor, so the order must follow the enum: red is 17 and finds "#ff0000ff". A
// colour added to one needs its entry in the other.
constexpr std::array<std::string_view, 22> kHex = {
    "#00ffffff", "#000000ff", "#0000ffff", "#a52a2aff", "#00ffffff", "#0000a0ff", "#ff00ffff", "#008000ff",
    "#808080ff", "#add8e6ff", "#00ff00ff", "#ff00ffff", "#800000ff", "#000080ff", "#808000ff", "#ffa500ff",
    "#800080ff", "#ff0000ff", "#c0c0c0ff", "#008080ff", "#ffffffff", "#ffff00ff"};
}

std::string iDebug::GetHexValue(DebugColor color) {
  const auto index = static_cast<int>(color);
  if (index < 0 || index >= static_cast<int>(kHex.size())) return {};
  return std::string(kHex[static_cast<std::size_t>(index)]);
}

std::string iDebug::Colored(std::string_view text, DebugColor color) {
  return "<color=" + GetHexValue(color) + ">" + std::string(text) + "</color>";
}

void iDebug::QueueLog(std::string_view name, std::string_view message, DebugColor color) {
  // The name and message are joined without a space; a caller wanting one must include it.
  engine::Log::info(Colored(name, color) + std::string(message));
}

void iDebug::Log(std::string_view, DebugColor) {}
std::string iDebug::Color(std::string_view, DebugColor) { return {}; }
void iDebug::log(std::string_view, DebugColor) {}
void iDebug::log(std::string_view, std::string_view, DebugColor) {}
