/*
 * Defines the four tracking qualities with fixed numbers and gives their names twice: through a
 * switch, for the records, and through a table, for the engine's enum lookup. A new state has to
 * be added to the enum, the switch and the table alike.
 */
#pragma once
// The body-tracking quality that every tracking record names.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "engine/Operations.h"

enum class TrackerState : std::int32_t { noBody = 0, accurate = 1, notAccurate = 2, trackingLost = 3 };

// The enumerator's own name, as the records carry it.
constexpr std::string_view TrackerStateName(TrackerState state) {
  switch (state) {
    case TrackerState::noBody: return "noBody";
    case TrackerState::accurate: return "accurate";
    case TrackerState::notAccurate: return "notAccurate";
    case TrackerState::trackingLost: return "trackingLost";
  }
  // Reached only by a number outside the enum, such as a cast 7, which gives an empty name.
  return "";
}

template <>
struct engine::EnumNames<TrackerState> {
  static std::span<const std::pair<std::string_view, TrackerState>> get() {
    static constexpr std::array<std::pair<std::string_view, TrackerState>, 4> names{{
        {"noBody", TrackerState::noBody},
        {"accurate", TrackerState::accurate},
        {"notAccurate", TrackerState::notAccurate},
        {"trackingLost", TrackerState::trackingLost},
    }};
    return names;
  }
};
