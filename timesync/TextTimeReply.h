#pragma once
// Reads the tick counts of a text-command time reply: signed 64-bit little-endian values that must
// be valid times.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "timesync/DateTicks.h"

struct TextTimeReply {
  DateTicks::Ticks serverTicks = 0;

  static DateTicks::Ticks ticksAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes.at(at + static_cast<std::size_t>(i));
    const auto ticks = static_cast<DateTicks::Ticks>(bits);
    if (!DateTicks::isValid(ticks)) throw std::out_of_range(fmt::format("the tick count {} is not a valid time", ticks));
    return ticks;
  }
  // Checks the count at byte 0 and takes the server's time at `serverAt`.
  static TextTimeReply read(const std::vector<std::uint8_t>& bytes, std::size_t serverAt) {
    ticksAt(bytes, 0);
    return {ticksAt(bytes, serverAt)};
  }
};
