// The time clients' arithmetic, checked against the worked examples: the ring buffer, the tick
// scale and its rounding, the delay statistics, the smoothing steps and the NTP timestamp forms.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <thread>
#include <vector>

#include "timesync/CircularBuffer.h"
#include "timesync/DateTicks.h"
#include "timesync/FrameSyncTimeClient.h"
#include "timesync/NtpPacket.h"

namespace {

using V = std::vector<std::int64_t>;
using DateTicks::Ticks;

// Count() reports the items held, not the items added: five adds into a capacity of 3 leave a
// count of 3 and the array {3, 4, 5}. The table covers a buffer below capacity, one exactly full,
// one that has wrapped, a single slot and no items.
TEST(CircularBuffer, KeepsTheMostRecentItemsOldestFirst) {
  struct Case {
    int capacity;
    V added;
    V expected;
  };
  const Case cases[] = {
      {10, {5, 6, 7}, {5, 6, 7}},
      {3, {1, 2, 3, 4, 5}, {3, 4, 5}},
      {3, {1, 2, 3}, {1, 2, 3}},     // head back at 0: one piece
      {3, {1, 2, 3, 4}, {2, 3, 4}},  // two pieces
      {1, {8, 9}, {9}},
      {4, {}, {}},
  };
  for (const Case& c : cases) {
    CircularBuffer<std::int64_t> buffer(c.capacity);
    for (const auto item : c.added) buffer.Add(item);
    EXPECT_EQ(buffer.ToArray(), c.expected) << "capacity " << c.capacity;
    EXPECT_EQ(buffer.Count(), static_cast<std::int32_t>(c.expected.size()));
    EXPECT_EQ(buffer.Capacity(), c.capacity);
  }
}

// A capacity of zero is legal to construct but has no slot to write to, so Add throws and the
// count stays 0. A negative capacity already fails in the constructor.
TEST(CircularBuffer, ZeroAndNegativeCapacities) {
  CircularBuffer<std::int64_t> empty(0);
  EXPECT_THROW(empty.Add(1), std::out_of_range);
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_TRUE(empty.ToArray().empty());
  EXPECT_THROW(CircularBuffer<std::int64_t>(-1), std::length_error);
}

TEST(CircularBufferThreaded, TwoWritersLeaveAFullConsistentBuffer) {
  CircularBuffer<std::int64_t> buffer(10);
  // The lambda holds the buffer by reference, so both threads must be joined before the buffer
  // leaves scope. The bases 0 and 10'000 keep the two ranges of 1000 values apart, which makes all
  // 2000 added values distinct.
  auto writer = [&](std::int64_t base) {
    for (std::int64_t i = 0; i < 1000; ++i) buffer.Add(base + i);
  };
  std::thread a(writer, 0), b(writer, 10'000);
  // These reads may overlap the writers, so the contents depend on scheduling and only the size
  // limit can be checked.
  for (int i = 0; i < 200; ++i) EXPECT_LE(buffer.ToArray().size(), 10u);
  // The joins come before the first ASSERT: an early return with a joinable std::thread still
  // alive would terminate the program.
  a.join();
  b.join();
  const V items = buffer.ToArray();
  EXPECT_EQ(buffer.Count(), 10);
  ASSERT_EQ(items.size(), 10u);
  for (const auto item : items) EXPECT_TRUE((item >= 0 && item < 1000) || (item >= 10'000 && item < 11'000)) << item;
  // No value is added twice, so ten distinct items show that no slot was read or stored twice.
  EXPECT_EQ(std::set<std::int64_t>(items.begin(), items.end()).size(), 10u);
}

// Subtracting the base leaves only the added ticks, which must be an exact multiple of a
// millisecond. 7.5 ms becomes 8 and -7.5 ms becomes -8, while -0.4 ms disappears.
TEST(DateTicks, AdditionsRoundToWholeMillisecondsHalvesAwayFromZero) {
  const Ticks base = DateTicks::fromDate(2024, 1, 2, 3, 4, 5);
  const struct {
    double ms;
    Ticks added;
  } cases[] = {{7.5, 8}, {7.4999, 7}, {-7.5, -8}, {16.6, 17}, {0.0, 0}, {0.5, 1}, {-0.4, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(DateTicks::addMilliseconds(base, c.ms) - base, c.added * DateTicks::kTicksPerMillisecond) << c.ms;
  // Seconds follow the same rounding: 0.0166 s is 16.6 ms and becomes 17 ms.
  EXPECT_EQ(DateTicks::addSeconds(base, 0.0166) - base, 17 * DateTicks::kTicksPerMillisecond);
  // This conversion truncates toward zero instead of rounding: -15'999 ticks are -1.5999 ms and
  // give -1, where rounding or flooring would give -2.
  EXPECT_EQ(DateTicks::wholeMilliseconds(-15'999), -1);
}

TEST(DateTicks, CalendarAnchorsAndTextForms) {
  EXPECT_EQ(DateTicks::fromDate(1, 1, 1), 0);
  EXPECT_EQ(DateTicks::fromDate(1970, 1, 1), DateTicks::kUnixEpoch);
  EXPECT_EQ(DateTicks::fromDate(1900, 1, 1), DateTicks::kNtpEpoch);
  // A millisecond has 10'000 ticks, so the last representable tick lies 9'999 after the start of
  // the last millisecond of year 9999.
  EXPECT_EQ(DateTicks::fromDate(9999, 12, 31, 23, 59, 59, 999) + 9'999, DateTicks::kMaxTicks);
  EXPECT_EQ(DateTicks::format(DateTicks::fromDate(2024, 2, 29, 13, 5, 9, 42)), "2024-02-29 13:05:09.042");
  EXPECT_EQ(DateTicks::formatTimeOfDay(DateTicks::fromDate(2024, 2, 29, 23, 59, 59, 999)), "23:59:59.999");
  EXPECT_EQ(DateTicks::formatOffset(-15 * DateTicks::kTicksPerSecond), "-00:00:15");
  const Ticks now = DateTicks::utcNow();
  // Dividing by 1e7 turns ticks into seconds. The two clocks are read one after the other, so the
  // comparison allows a second of difference.
  EXPECT_NEAR(static_cast<double>(now - DateTicks::kUnixEpoch) / 1e7,
              std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(), 1.0);
}

// Missing time parts count as zero, surrounding spaces are accepted, and an explicit offset is
// taken off to reach UTC: 05:04:05+02:00 is 03:04:05. Dates that do not exist, such as 29 February
// 2023, and trailing text give nullopt instead of a partial result.
TEST(DateTicks, ParsesIsoTextAndRefusesTheRest) {
  const Ticks expected = DateTicks::fromDate(2024, 1, 2, 3, 4, 5);
  const struct {
    const char* text;
    std::optional<Ticks> ticks;
  } cases[] = {
      {"2024-01-02 03:04:05", expected},
      {"2024-01-02T03:04:05", expected},
      {" 2024-01-02T03:04:05.250 ", expected + 2'500'000},
      {"2024-01-02T03:04:05Z", expected},
      {"2024-01-02T05:04:05+02:00", expected},
      {"2024-01-02", DateTicks::fromDate(2024, 1, 2)},
      {"2024-01-02T03:04", DateTicks::fromDate(2024, 1, 2, 3, 4)},
      {"not a date", std::nullopt},
      {"2023-02-29", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-01-02 25:00:00", std::nullopt},
      {"2024-01-02 03:04:05 tail", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DateTicks::parse(c.text), c.ticks) << c.text;
}

// Results are held within 1 to 1000 in these cases: a lone 1500 gives 1000 and a lone -5 gives 1.
// Truncation means that equal samples need not return their own value, as ten samples of 100 give
// 99.
TEST(FrameSyncArithmetic, WeightedAverageOfRoundTrips) {
  const struct {
    V samples;
    std::int64_t average;
  } cases[] = {
      {{10, 20, 30}, 19},
      {V(10, 100), 99},  // every weighted term is truncated
      {{1500}, 1000},
      {{-5}, 1},  // a clock stepped back
      {{50}, 50},
  };
  for (const auto& c : cases) EXPECT_EQ(FrameSyncTimeClient::weightedAverage(c.samples), c.average);
}

// With a second argument of 0, the full step returns a fifth of the first argument and the quick
// step three tenths, with the sign kept. Equal arguments come back unchanged, so a settled offset
// does not drift.
TEST(FrameSyncArithmetic, SmoothingStepsTowardTheMeasuredOffset) {
  EXPECT_EQ(FrameSyncTimeClient::smoothFull(1'000'000, 0), 200'000);
  EXPECT_EQ(FrameSyncTimeClient::smoothQuick(1'000'000, 0), 300'000);
  EXPECT_EQ(FrameSyncTimeClient::smoothFull(-1'000'000, 0), -200'000);
  EXPECT_EQ(FrameSyncTimeClient::smoothQuick(1'000'000, 1'000'000), 1'000'000);
}

TEST(NtpPacket, RequestAndTransmitTimestampForms) {
  const auto request = NtpPacket::request();
  EXPECT_EQ(request[0], 0x1B);
  for (std::size_t i = 1; i < request.size(); ++i) EXPECT_EQ(request[i], 0) << i;

  // The fields are read most significant byte first, so setting one byte in each is enough: 0xE0
  // << 24 is 3'758'096'384 and 0x80 << 24 is 2'147'483'648, half of 2^32.
  std::array<std::uint8_t, NtpPacket::kSize> reply{};
  // 3758096384 s (top bit set: the field is unsigned) and half a second.
  reply[40] = 0xE0;
  reply[44] = 0x80;
  const auto t = NtpPacket::transmitOf(reply);
  EXPECT_EQ(t.seconds, 3'758'096'384u);
  EXPECT_EQ(t.fraction, 2'147'483'648u);
  const Ticks whole = DateTicks::kNtpEpoch + 3'758'096'384LL * DateTicks::kTicksPerSecond;
  EXPECT_EQ(NtpPacket::toTicksWholeSeconds(t), whole);
  EXPECT_EQ(NtpPacket::toTicksWholeMilliseconds(t), whole + 500 * DateTicks::kTicksPerMillisecond);
  EXPECT_EQ(NtpPacket::toTicksRounded(t), whole + 500 * DateTicks::kTicksPerMillisecond);
  // Read as a signed number, the same seconds would fall about 17 years before 1900 instead of in
  // 2019.
  EXPECT_EQ(DateTicks::format(whole).substr(0, 4), "2019");
  // Just under a millisecond of fraction: the shift truncates, the rounded form rounds.
  const NtpPacket::Transmit nearlyOne{0, 4'294'967u * 1000u / 1000u};
  // 4'294'967 * 1000 is 4'294'967'000, just 296 short of 2^32, so dividing by 2^32 truncates to 0
  // ms while rounding gives 1 ms.
  EXPECT_EQ(NtpPacket::toTicksWholeMilliseconds(nearlyOne) - DateTicks::kNtpEpoch, 0);
  EXPECT_EQ(NtpPacket::toTicksRounded(nearlyOne) - DateTicks::kNtpEpoch, DateTicks::kTicksPerMillisecond);
}

}  // namespace
