// The record's number texts against std::to_chars shortest, the fastest exact formatter at hand.
// The goal: a whole record's numbers within 1.5x of to_chars.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <vector>

#include "tracking/NumberText.h"

using Robot::NumberText;

namespace {

// Pose components as the sampler leaves them: positions within a room, quaternion components.
const std::vector<float>& poseFloats() {
  // Built on the first call and then shared. The fixed seed gives every benchmark and every run
  // the same inputs, so their times can be compared.
  static const std::vector<float> values = [] {
    std::mt19937 random(42);
    std::uniform_real_distribution<float> position(-2.5f, 2.5f);
    std::uniform_real_distribution<float> rotation(-1.0f, 1.0f);
    std::vector<float> v(4096);
    // Seven values make one pose: indexes 0 to 2 draw positions, 3 to 6 quaternion components, and
    // 7 starts the next pose.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = i % 7 < 3 ? position(random) : rotation(random);
    return v;
  }();
  return values;
}

// Any finite float: every exponent equally likely.
const std::vector<float>& anyFloats() {
  static const std::vector<float> values = [] {
    std::mt19937 random(7);
    std::vector<float> v;
    // Bit patterns with all exponent bits set are infinities or NaN and are dropped, about one in
    // 256, so the loop runs until 4096 finite values are kept.
    while (v.size() < 4096) {
      const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
      if (std::isfinite(f)) v.push_back(f);
    }
    return v;
  }();
  return values;
}

// Predicted display times in milliseconds.
const std::vector<double>& timeDoubles() {
  static const std::vector<double> values = [] {
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> time(1e9, 1e13);
    std::vector<double> v(4096);
    for (auto& d : v) d = time(random);
    return v;
  }();
  return values;
}

// Times one number per iteration, cycling through the values. The number of values must be a power
// of two, because the index wraps by a mask.
template <typename T, typename Write>
void run(benchmark::State& state, const std::vector<T>& values, Write write) {
  char buffer[64];
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t length = write(buffer, values[i]);
    // Marks the length as used, so the compiler cannot discard its computation as dead.
    benchmark::DoNotOptimize(length);
    benchmark::ClobberMemory();
    // With 4096 values, index 4095 steps to 4096 & 4095 = 0, without the cost of a division or a
    // branch.
    i = (i + 1) & (values.size() - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

// to_chars writes no terminating zero; the returned end pointer minus the start is the length.
std::size_t toCharsFloat(char* out, float v) { return static_cast<std::size_t>(std::to_chars(out, out + 64, v).ptr - out); }
std::size_t toCharsDouble(char* out, double v) { return static_cast<std::size_t>(std::to_chars(out, out + 64, v).ptr - out); }
std::size_t roundTrip(char* out, float v) { return NumberText::writeRoundTrip(out, 64, v); }
std::size_t floatText(char* out, float v) { return NumberText::writeFloat(out, 64, v); }
std::size_t doubleText(char* out, double v) { return NumberText::writeDouble(out, 64, v); }

void BM_ToCharsFloat_Pose(benchmark::State& s) { run(s, poseFloats(), toCharsFloat); }
void BM_RoundTrip_Pose(benchmark::State& s) { run(s, poseFloats(), roundTrip); }
void BM_Float_Pose(benchmark::State& s) { run(s, poseFloats(), floatText); }
void BM_ToCharsFloat_Any(benchmark::State& s) { run(s, anyFloats(), toCharsFloat); }
void BM_RoundTrip_Any(benchmark::State& s) { run(s, anyFloats(), roundTrip); }
void BM_ToCharsDouble_Time(benchmark::State& s) { run(s, timeDoubles(), toCharsDouble); }
void BM_Double_Time(benchmark::State& s) { run(s, timeDoubles(), doubleText); }

BENCHMARK(BM_ToCharsFloat_Pose);
BENCHMARK(BM_RoundTrip_Pose);
BENCHMARK(BM_Float_Pose);
BENCHMARK(BM_ToCharsFloat_Any);
BENCHMARK(BM_RoundTrip_Any);
BENCHMARK(BM_ToCharsDouble_Time);
BENCHMARK(BM_Double_Time);

// The numbers of one full record: both hands with 26 joints, head, both controllers (pose, two
// axes, grip, trigger), the predicted time, frame number, timestamp, counts.
constexpr int kRecordFloats = 2 * 26 * 7 + 7 + 2 * (7 + 4);

// Writes one record's numbers back to back. That is 393 floats: 364 for the hands, 7 for the head
// and 22 for the controllers. With to_chars a float takes at most 15 characters plus its comma, so
// 8192 bytes hold them all.
template <typename FloatWrite, typename DoubleWrite, typename LongWrite>
void record(benchmark::State& state, FloatWrite writeFloat, DoubleWrite writeDouble, LongWrite writeLong) {
  const auto& floats = poseFloats();
  const auto& doubles = timeDoubles();
  char buffer[8192];
  std::size_t start = 0;
  for (auto _ : state) {
    char* p = buffer;
    for (int i = 0; i < kRecordFloats; ++i) {
      // Each record starts one value later than the last, so successive records differ. At start
      // 4000, i = 96 wraps to value 0.
      p += writeFloat(p, floats[(start + static_cast<std::size_t>(i)) & 4095]);
      *p++ = ',';
    }
    p += writeDouble(p, doubles[start & 4095]);
    // A 19-digit integer whose low digits change per record; the next one has only one to four
    // digits, so both long and short integers are timed.
    p += writeLong(p, 1717400000123456768 + static_cast<std::int64_t>(start));
    p += writeLong(p, static_cast<std::int64_t>(start));
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
    start = (start + 1) & 4095;
  }
  // An item here is a whole record, not a single number.
  state.SetItemsProcessed(state.iterations());
}

void BM_ToChars_Record(benchmark::State& s) {
  record(s, toCharsFloat, toCharsDouble, [](char* out, std::int64_t v) {
    return static_cast<std::size_t>(std::to_chars(out, out + 32, v).ptr - out);
  });
}
void BM_NumberText_Record(benchmark::State& s) {
  // Floats go through writeRoundTrip here, not writeFloat.
  record(s, roundTrip, doubleText, [](char* out, std::int64_t v) { return NumberText::writeLong(out, 32, v); });
}

// The second benchmark's time divided by the first's is the ratio that the 1.5x goal limits.
BENCHMARK(BM_ToChars_Record);
BENCHMARK(BM_NumberText_Record);

}  // namespace

// Expands to main, so it has to stay outside the namespace.
BENCHMARK_MAIN();
