#pragma once
// The time clients' time values: signed 64-bit counts of 100 ns ticks since 0001-01-01 00:00:00
// (proleptic Gregorian), valid from 0 to kMaxTicks. Offsets are tick differences.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace DateTicks {

using Ticks = std::int64_t;

inline constexpr Ticks kTicksPerMillisecond = 10'000;
inline constexpr Ticks kTicksPerSecond = 10'000'000;
inline constexpr Ticks kTicksPerDay = 86'400 * kTicksPerSecond;
inline constexpr Ticks kMaxTicks = 3'155'378'975'999'999'999;
// 1970-01-01 and 1900-01-01 (the NTP era) on the tick scale.
inline constexpr Ticks kUnixEpoch = 621'355'968'000'000'000;
inline constexpr Ticks kNtpEpoch = 693'595 * kTicksPerDay;

inline bool isValid(Ticks t) { return t >= 0 && t <= kMaxTicks; }

// The headset's clock in UTC, and in its own time zone.
Ticks utcNow();
Ticks localNow();
// The time zone's offset from UTC at the given UTC time.
Ticks localOffsetAt(Ticks utc);
Ticks toLocal(Ticks utc);

// Adds a fractional amount rounded to whole milliseconds, halves away from zero (7.5 ms adds 8 ms,
// 0.0166 s adds 17 ms): the rule every addition of seconds or milliseconds to a time follows.
Ticks addMilliseconds(Ticks t, double milliseconds);
Ticks addSeconds(Ticks t, double seconds);
// Whole milliseconds of a tick difference, truncated toward zero.
std::int64_t wholeMilliseconds(Ticks difference);
double milliseconds(Ticks difference);

// "HH:mm:ss.fff" of the time of day.
std::string formatTimeOfDay(Ticks t);
// The default text form: "yyyy-MM-dd HH:mm:ss.fff".
std::string format(Ticks t);
// An offset as "[-]d.hh:mm:ss.fffffff" without the day part when zero.
std::string formatOffset(Ticks offset);

// Reads a date and time in text: ISO 8601 forms ("2024-01-02", "2024-01-02T03:04:05",
// "2024-01-02 03:04:05.123", with an optional "Z" or "+hh:mm" zone, which turns it into UTC);
// surrounding blanks are allowed. Without a zone the text is taken as it stands.
std::optional<Ticks> parse(std::string_view text);

Ticks fromDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0);

}  // namespace DateTicks
