#pragma once
// Rounding of a shown or stored number of seconds or percent to a whole number: to the nearest,
// halves to the even neighbour (2.5 -> 2, 3.5 -> 4, 12.5 -> 12), whatever the floating-point
// rounding mode is set to. Text() writes the result as plain decimal digits, no fraction.
#include <cmath>
#include <string>

#include <fmt/format.h>

class HalfEvenRounding {
 public:
  static double Round(double value) {
    if (!std::isfinite(value)) return value;
    const double down = std::floor(value);
    const double rest = value - down;
    if (rest > 0.5) return down + 1.0;
    if (rest < 0.5) return down;
    return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
  }

  static std::string Text(double value) {
    // + 0.0 turns a negative zero into zero, so -0.4 shows as "0".
    return fmt::format("{:.0f}", Round(value) + 0.0);
  }
};
