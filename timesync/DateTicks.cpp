#include "timesync/DateTicks.h"

#include <cmath>
#include <ctime>

#include <fmt/format.h>

namespace DateTicks {
namespace {

// Days from 0001-01-01 to the given date (proleptic Gregorian).
std::int64_t daysFromCivil(int year, int month, int day) {
  // Shifts the year to start in March so that the leap day comes last.
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 days from 0000-03-01 to 1970-01-01; 719162 days from 0001-01-01 to 1970-01-01.
  return era * 146097 + dayOfEra - 719468 + 719162;
}

struct Civil {
  int year, month, day;
};

Civil civilFromDays(std::int64_t daysSinceYearOne) {
  const std::int64_t z = daysSinceYearOne - 719162 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

Ticks ticksOf(std::chrono::system_clock::time_point at) {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  return kUnixEpoch + since / 100;
}

}  // namespace

Ticks fromDate(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  return daysFromCivil(year, month, day) * kTicksPerDay + (hour * 3600LL + minute * 60LL + second) * kTicksPerSecond +
         millisecond * kTicksPerMillisecond;
}

Ticks utcNow() { return ticksOf(std::chrono::system_clock::now()); }

Ticks localOffsetAt(Ticks utc) {
  const std::time_t seconds = static_cast<std::time_t>((utc - kUnixEpoch) / kTicksPerSecond);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return 0;
  return static_cast<Ticks>(local.tm_gmtoff) * kTicksPerSecond;
}

Ticks toLocal(Ticks utc) { return utc + localOffsetAt(utc); }

Ticks localNow() { return toLocal(utcNow()); }

Ticks addMilliseconds(Ticks t, double ms) {
  return t + static_cast<Ticks>(std::round(ms)) * kTicksPerMillisecond;
}

Ticks addSeconds(Ticks t, double seconds) { return addMilliseconds(t, seconds * 1000.0); }

std::int64_t wholeMilliseconds(Ticks difference) { return difference / kTicksPerMillisecond; }

double milliseconds(Ticks difference) { return static_cast<double>(difference) / static_cast<double>(kTicksPerMillisecond); }

std::string formatTimeOfDay(Ticks t) {
  const Ticks ofDay = ((t % kTicksPerDay) + kTicksPerDay) % kTicksPerDay;
  const std::int64_t ms = ofDay / kTicksPerMillisecond;
  return fmt::format("{:02}:{:02}:{:02}.{:03}", ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
}

std::string format(Ticks t) {
  const Civil c = civilFromDays(t / kTicksPerDay);
  return fmt::format("{:04}-{:02}-{:02} {}", c.year, c.month, c.day, formatTimeOfDay(t));
}

std::string formatOffset(Ticks offset) {
  const bool negative = offset < 0;
  const std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-(offset + 1)) + 1 : static_cast<std::uint64_t>(offset);
  const std::uint64_t day = static_cast<std::uint64_t>(kTicksPerDay), second = static_cast<std::uint64_t>(kTicksPerSecond);
  const std::uint64_t days = magnitude / day, rest = magnitude % day;
  const std::uint64_t s = rest / second;
  std::string text = negative ? "-" : "";
  if (days > 0) text += fmt::format("{}.", days);
  text += fmt::format("{:02}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
  if (rest % second != 0) text += fmt::format(".{:07}", rest % second);
  return text;
}

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool atEnd() const { return pos_ == text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  bool take(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  // Exactly `digits` decimal digits.
  std::optional<int> number(int digits) {
    int value = 0;
    for (int i = 0; i < digits; ++i) {
      const char c = peek();
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
      ++pos_;
    }
    return value;
  }
  // One or more digits of a fraction, as ticks.
  std::optional<Ticks> fraction() {
    Ticks value = 0, scale = kTicksPerSecond;
    int count = 0;
    while (peek() >= '0' && peek() <= '9') {
      scale /= 10;
      value += (peek() - '0') * scale;
      ++pos_;
      ++count;
    }
    if (count == 0) return std::nullopt;
    return value;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<Ticks> parse(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n' || text.back() == '\0'))
    text.remove_suffix(1);
  Reader r(text);
  const auto year = r.number(4);
  if (!year || !r.take('-')) return std::nullopt;
  const auto month = r.number(2);
  if (!month || !r.take('-')) return std::nullopt;
  const auto day = r.number(2);
  if (!day || *year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)) return std::nullopt;
  Ticks t = daysFromCivil(*year, *month, *day) * kTicksPerDay;
  if (r.atEnd()) return t;
  if (!r.take('T') && !r.take(' ')) return std::nullopt;
  const auto hour = r.number(2);
  if (!hour || !r.take(':')) return std::nullopt;
  const auto minute = r.number(2);
  if (!minute || *hour > 23 || *minute > 59) return std::nullopt;
  t += (*hour * 3600LL + *minute * 60LL) * kTicksPerSecond;
  if (r.take(':')) {
    const auto second = r.number(2);
    if (!second || *second > 59) return std::nullopt;
    t += *second * kTicksPerSecond;
    if (r.take('.') || r.take(',')) {
      const auto f = r.fraction();
      if (!f) return std::nullopt;
      t += *f;
    }
  }
  if (r.take('Z')) {
    // UTC already.
  } else if (r.peek() == '+' || r.peek() == '-') {
    const bool ahead = r.take('+');
    if (!ahead) r.take('-');
    const auto zh = r.number(2);
    if (!zh) return std::nullopt;
    r.take(':');
    const auto zm = r.number(2);
    if (!zm || *zh > 14 || *zm > 59) return std::nullopt;
    const Ticks zone = (*zh * 3600LL + *zm * 60LL) * kTicksPerSecond;
    t += ahead ? -zone : zone;
  }
  if (!r.atEnd() || !isValid(t)) return std::nullopt;
  return t;
}

}  // namespace DateTicks
