// Every finite float, both signs, through the FLOAT and round-trip texts, against the reference.
// Takes minutes even in an optimised build; threaded over all cores.
#include "tracking/NumberText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/tracking/NumberTextReference.h"

using Robot::NumberText;
namespace ref = numtext_reference;

namespace {

// got == (minus ? "-" : "") + magnitude
bool matches(std::string_view got, bool minus, const std::string& magnitude) {
  // The sign has to be there exactly when it is wanted. An unwanted '-' fails the final
  // comparison, because the magnitude text never carries one.
  if (minus) {
    if (got.empty() || got[0] != '-') return false;
    got.remove_prefix(1);
  }
  return got == magnitude;
}

TEST(NumberTextExhaustiveThreaded, EveryFiniteFloatMatchesTheReference) {
  constexpr std::uint32_t kFiniteMagnitudes = 0x7F800000u;  // bit patterns 0 .. largest finite
  constexpr std::uint32_t kChunk = 1u << 16;
  constexpr std::uint32_t kSign = 0x80000000u;
  // Threads claim work here in steps of kChunk, 32,640 chunks in all. Each thread steps past the
  // limit once before it stops, and the room left up to 2^32 is far larger than those extra steps,
  // so the counter does not wrap back to zero and hand out work again.
  std::atomic<std::uint32_t> next{0};
  std::atomic<std::uint64_t> checked{0};
  std::atomic<std::uint64_t> mismatches{0};
  std::mutex reportMutex;
  std::vector<std::string> reports;

  ref::floatPowers();  // built once, before the threads share it
  auto work = [&] {
    std::uint64_t count = 0;
    char buffer[NumberText::kGeneralMax];
    // `expected` is the text of the magnitude; the sign is in the bit pattern.
    auto report = [&](std::uint32_t bits, const char* what, std::string_view got, const std::string& expected) {
      mismatches.fetch_add(1);
      const std::lock_guard<std::mutex> lock(reportMutex);
      // Only the first 20 texts are kept for the output; mismatches still counts every one.
      if (reports.size() < 20) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", bits);
        std::string line(hex);
        line.append(" ").append(what).append(": ").append(got).append(" expected (magnitude) ").append(expected);
        reports.push_back(line);
      }
    };
    for (;;) {
      const std::uint32_t begin = next.fetch_add(kChunk);
      if (begin >= kFiniteMagnitudes) break;
      const std::uint32_t end = std::min(begin + kChunk, kFiniteMagnitudes);
      for (std::uint32_t bits = begin; bits < end; ++bits) {
        const float value = std::bit_cast<float>(bits);
        const ref::Decimal exact = ref::expand(value);
        const std::string seven = ref::general(exact, 7);
        // Worked out once for the magnitude and used for both signs: seven digits if they read
        // back to the same bits, otherwise nine.
        const std::string trip = ref::readsBackAs(seven, value) ? seven : ref::general(exact, 9);
        for (const std::uint32_t pattern : {bits, bits | kSign}) {
          const float v = std::bit_cast<float>(pattern);
          // Pattern 0x80000000 is negative zero, whose text is expected to be a plain 0 without a
          // sign.
          const bool minus = pattern != bits && bits != 0;
          const std::string_view gotSeven(buffer, NumberText::writeFloat(buffer, sizeof buffer, v));
          if (!matches(gotSeven, minus, seven)) report(pattern, "FLOAT", gotSeven, seven);
          // Both texts go into the same buffer, so gotSeven has to be compared and reported before
          // this call overwrites it.
          const std::string_view gotTrip(buffer, NumberText::writeRoundTrip(buffer, sizeof buffer, v));
          if (!matches(gotTrip, minus, trip)) report(pattern, "round trip", gotTrip, trip);
        }
        count += 2;
      }
    }
    checked.fetch_add(count);
  };

  const auto start = std::chrono::steady_clock::now();
  const unsigned threadCount = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < threadCount; ++i) threads.emplace_back(work);
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  RecordProperty("seconds", std::to_string(seconds));
  RecordProperty("threads", std::to_string(threadCount));
  std::printf("checked %llu floats on %u threads in %.1f s\n", static_cast<unsigned long long>(checked.load()),
              threadCount, seconds);
  // Every worker has been joined by now, so the list can be read without the mutex.
  for (const auto& line : reports) ADD_FAILURE() << line;
  EXPECT_EQ(mismatches.load(), 0u);
  // This is 4,278,190,080 patterns. A chunk that was skipped or counted twice shows up here even
  // when every text matched.
  EXPECT_EQ(checked.load(), 2ull * kFiniteMagnitudes);
}

}  // namespace
