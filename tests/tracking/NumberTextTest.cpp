/*
 * Checks the NumberText writers in two ways: against tables of hand-picked values with their
 * expected texts, and against the slow reference on large samples of floats and doubles. Small
 * wrappers run each writer on a local buffer and return a std::string, so the tables and the
 * sampled tests compare plain strings. The samples are built from spread-out or random bit
 * patterns, powers of two and exact decimal ties, each of the last two with its neighbours. The
 * reference is itself compared with the C library away from ties, so that a mistake shared with
 * the writers does not go unnoticed.
 */
#include "tracking/NumberText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/tracking/NumberTextReference.h"

using Robot::NumberText;
namespace ref = numtext_reference;

namespace {

// Runs one writer on a local buffer and builds the string from the returned length, so the writer
// needs no terminator and a return of 0 gives an empty string. The longest text tested, a rotation
// of four -FLT_MAX components, takes 192 characters and fits the 256.
template <typename Write>
std::string text(Write write) {
  char buffer[256];
  const std::size_t length = write(buffer, sizeof buffer);
  return std::string(buffer, length);
}

// The wrappers from here to scientific reuse names found in the reference. The ref:: prefix alone
// tells the expected text from the one under test, so it must not be dropped in the sampled tests.
std::string general(double value, int precision) {
  return text([&](char* out, std::size_t size) { return NumberText::writeGeneral(out, size, value, precision); });
}
std::string floatText(float value) {
  return text([&](char* out, std::size_t size) { return NumberText::writeFloat(out, size, value); });
}
std::string doubleText(double value) {
  return text([&](char* out, std::size_t size) { return NumberText::writeDouble(out, size, value); });
}
std::string roundTrip(float value) {
  return text([&](char* out, std::size_t size) { return NumberText::writeRoundTrip(out, size, value); });
}
std::string fixed(float value, int decimals) {
  return text([&](char* out, std::size_t size) { return NumberText::writeFixed(out, size, value, decimals); });
}
std::string scientific(double value) {
  return text([&](char* out, std::size_t size) { return NumberText::writeScientific(out, size, value); });
}

// Reaches values no literal can spell, such as a NaN with a chosen sign and payload.
float floatFromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// ---- general text ------------------------------------------------------------------------------

struct GeneralCase {
  double value;
  // Significant digits, not decimals. The cases also pass values outside 1 to 17: 0.5 at 0 still
  // gives 0.5, and 0.1 at 40 gives the same text as at 17.
  int precision;
  const char* expected;
};

class NumberTextGeneral : public ::testing::TestWithParam<GeneralCase> {};

TEST_P(NumberTextGeneral, WritesTheRoundedExactValue) {
  const GeneralCase& c = GetParam();
  EXPECT_EQ(general(c.value, c.precision), c.expected) << "value " << c.value << " precision " << c.precision;
}

// The layout follows the exponent after rounding, not the one before it. 999999999999999.9 has e =
// 14, but at 15 digits the nines carry to 10^15, so e becomes 15, reaches the precision and the
// text is 1E+15. The exponent has at least two digits and grows to three when needed, as in
// 1E+100.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberTextGeneral,
    ::testing::Values(
        // Exact binary ties round away from zero (the C formatter would give 0.12, 2, 0.38, -2);
        // the value just below a tie rounds down.
        GeneralCase{0.125, 2, "0.13"}, GeneralCase{std::nextafter(0.125, 0.0), 2, "0.12"},
        GeneralCase{2.5, 1, "3"}, GeneralCase{-2.5, 1, "-3"}, GeneralCase{0.375, 2, "0.38"},
        GeneralCase{-1.5, 1, "-2"}, GeneralCase{0.145, 2, "0.14"},  // 0.145 is 0.14499999... in binary
        GeneralCase{1.0000000000000005e15, 15, "1E+15"},           // ...0005 rounds away, carrying
        // Exponent limits: e = P - 1 is plain, e = P scientific; e = -4 plain, e = -5 scientific.
        GeneralCase{1e14, 15, "100000000000000"}, GeneralCase{123456789012345.0, 15, "123456789012345"},
        GeneralCase{1e15, 15, "1E+15"}, GeneralCase{999999999999999.9, 15, "1E+15"},
        GeneralCase{0.0001, 15, "0.0001"}, GeneralCase{0.000123, 15, "0.000123"},
        GeneralCase{0.00001, 15, "1E-05"}, GeneralCase{-0.0000123, 15, "-1.23E-05"},
        GeneralCase{std::nextafter(0.0001, 0.0), 15, "0.0001"},  // rounding lifts e from -5 to -4
        GeneralCase{100, 3, "100"}, GeneralCase{1000, 3, "1E+03"}, GeneralCase{1.5e20, 15, "1.5E+20"},
        GeneralCase{-2.5e-7, 15, "-2.5E-07"}, GeneralCase{1e100, 15, "1E+100"}, GeneralCase{1e-100, 15, "1E-100"},
        // Zero of either sign; trailing zeros dropped; precision limits.
        GeneralCase{0.0, 15, "0"}, GeneralCase{-0.0, 15, "0"}, GeneralCase{1.5, 17, "1.5"},
        GeneralCase{0.1, 17, "0.10000000000000001"}, GeneralCase{0.1, 15, "0.1"}, GeneralCase{0.1, 40, "0.10000000000000001"},
        GeneralCase{0.5, 0, "0.5"}, GeneralCase{617.283945, 15, "617.283945"},
        // The ends of the double range (the big-integer route).
        GeneralCase{DBL_MAX, 15, "1.79769313486232E+308"}, GeneralCase{DBL_MAX, 17, "1.7976931348623157E+308"},
        GeneralCase{-DBL_MAX, 1, "-2E+308"}, GeneralCase{4.9406564584124654e-324, 15, "4.94065645841247E-324"},
        GeneralCase{DBL_MIN, 17, "2.2250738585072014E-308"}, GeneralCase{1e-35, 3, "1E-35"},
        GeneralCase{std::ldexp(1.0, 130), 2, "1.4E+39"},
        // Non-finite.
        GeneralCase{std::numeric_limits<double>::quiet_NaN(), 15, "NaN"},
        GeneralCase{std::numeric_limits<double>::infinity(), 15, "Infinity"},
        GeneralCase{-std::numeric_limits<double>::infinity(), 15, "-Infinity"}));

// ---- FLOAT and round-trip ----------------------------------------------------------------------

struct FloatCase {
  float value;
  const char* floatText;  // FLOAT: 7 digits
  // The seven-digit text when it reads back as the same float, otherwise the nine-digit one.
  const char* roundTrip;
};

class NumberTextFloat : public ::testing::TestWithParam<FloatCase> {};

// Both texts are checked for the same value, so a case also shows whether seven digits were
// enough: the two strings differ exactly where they were not.
TEST_P(NumberTextFloat, WritesSevenDigitsAndTheRoundTripText) {
  const FloatCase& c = GetParam();
  EXPECT_EQ(floatText(c.value), c.floatText) << "value " << c.value;
  EXPECT_EQ(roundTrip(c.value), c.roundTrip) << "value " << c.value;
}

// The limit between plain and scientific moves with the digit count. 16777216 has e = 7, so its
// seven-digit text is 1.677722E+07; that reads back as 16777220, so nine digits are used, and with
// e below 9 they are written plainly. 12345670 keeps 1.234567E+07 as its round-trip text because
// that already reads back exactly, while 12345671 does not and becomes the plain 12345671.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberTextFloat,
    ::testing::Values(
        FloatCase{0.7071068f, "0.7071068", "0.7071068"}, FloatCase{1e-5f, "1E-05", "1E-05"},
        FloatCase{0.0f, "0", "0"}, FloatCase{-0.0f, "0", "0"}, FloatCase{1.0f, "1", "1"},
        FloatCase{0.1f, "0.1", "0.1"}, FloatCase{-0.125f, "-0.125", "-0.125"},
        FloatCase{0.005f, "0.005", "0.005"},  // 0.00499999988 in binary: seven digits give 0.005000000
        // 7-digit ties (exact in binary) round away; the value just below rounds down.
        FloatCase{1234568.5f, "1234569", "1234568.5"}, FloatCase{std::nextafter(1234568.5f, 0.0f), "1234568", "1234568.38"},
        FloatCase{10000005.0f, "1.000001E+07", "10000005"}, FloatCase{-10000005.0f, "-1.000001E+07", "-10000005"},
        // The 9-digit text, plain below e = 9 and scientific from there; a 9-digit exact tie rounds away.
        FloatCase{16777216.0f, "1.677722E+07", "16777216"}, FloatCase{123456792.0f, "1.234568E+08", "123456792"},
        FloatCase{1234567.125f, "1234567", "1234567.13"}, FloatCase{-1234567.125f, "-1234567", "-1234567.13"},
        FloatCase{1000000128.0f, "1E+09", "1.00000013E+09"},
        // 1234568000 lies halfway between two floats; the even one is this float, so 7 digits do.
        FloatCase{1234567936.0f, "1.234568E+09", "1.234568E+09"},
        // Just below a power of two the next float is half as far: 3.518437E+13 is within half a
        // step of 2^45 but nearer to the float below it.
        FloatCase{35184372088832.0f, "3.518437E+13", "3.51843721E+13"},
        // Exponent limits of the 7-digit text.
        FloatCase{1234567.0f, "1234567", "1234567"}, FloatCase{12345670.0f, "1.234567E+07", "1.234567E+07"}, FloatCase{12345671.0f, "1.234567E+07", "12345671"},
        FloatCase{0.0001f, "0.0001", "0.0001"}, FloatCase{0.0001234f, "0.0001234", "0.0001234"},
        FloatCase{0.00001234f, "1.234E-05", "1.234E-05"},
        // Range ends.
        FloatCase{FLT_MAX, "3.402823E+38", "3.40282347E+38"}, FloatCase{-FLT_MAX, "-3.402823E+38", "-3.40282347E+38"},
        FloatCase{FLT_MIN, "1.175494E-38", "1.17549435E-38"}, FloatCase{FLT_TRUE_MIN, "1.401298E-45", "1.401298E-45"},
        FloatCase{std::numeric_limits<float>::quiet_NaN(), "NaN", "NaN"},
        FloatCase{std::numeric_limits<float>::infinity(), "Infinity", "Infinity"},
        FloatCase{-std::numeric_limits<float>::infinity(), "-Infinity", "-Infinity"}));

// The pose components and controller values of the example records read back from seven digits.
TEST(NumberTextFloatRecord, ExampleRecordComponents) {
  // Each of these is a short decimal that seven digits recover, so the FLOAT and round-trip texts
  // must be identical and show none of the float's binary error.
  const std::pair<float, const char*> cases[] = {
      {0.0125f, "0.0125"}, {1.6f, "1.6"},   {-0.25f, "-0.25"}, {0.5f, "0.5"},  {-0.125f, "-0.125"},
      {0.05f, "0.05"},     {0.02f, "0.02"}, {0.95f, "0.95"},   {-0.09f, "-0.09"}, {0.9f, "0.9"},
      {0.01f, "0.01"},     {0.11f, "0.11"}, {1.21f, "1.21"},   {-0.31f, "-0.31"}, {1.1f, "1.1"},
      {-0.2f, "-0.2"},     {-0.3f, "-0.3"}, {0.25f, "0.25"},   {1.0f, "1"},       {-0.1f, "-0.1"}};
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(roundTrip(value), expected);
    EXPECT_EQ(floatText(value), expected);
  }
  // Ten digits are within the 15 of the DOUBLE text, so the number stays plain and gets the .0 of
  // a whole number.
  EXPECT_EQ(doubleText(8123456789.0), "8123456789.0");
}

TEST(NumberTextNonFinite, EveryNaNIsNaNWhateverItsSignAndPayload) {
  // Quiet NaNs of both signs, one with only the lowest payload bit set, and one with every bit
  // set. A writer that handled the sign bit before testing for NaN would give -NaN for the second
  // and the last.
  for (std::uint32_t bits : {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0xFFFFFFFFu}) {
    const float value = floatFromBits(bits);
    EXPECT_EQ(floatText(value), "NaN");
    EXPECT_EQ(roundTrip(value), "NaN");
    EXPECT_EQ(fixed(value, 2), "NaN");
    // Widening to double keeps a NaN a NaN, so the same patterns serve the double writers too.
    EXPECT_EQ(doubleText(static_cast<double>(value)), "NaN");
    EXPECT_EQ(scientific(static_cast<double>(value)), "NaN");
  }
  EXPECT_EQ(doubleText(-std::numeric_limits<double>::infinity()), "-Infinity");
  EXPECT_EQ(fixed(std::numeric_limits<float>::infinity(), 5), "Infinity");
}

// ---- DOUBLE ------------------------------------------------------------------------------------

struct DoubleCase {
  double value;
  const char* expected;
};

class NumberTextDouble : public ::testing::TestWithParam<DoubleCase> {};

// The suffix depends on the finished text, not on the value: it is added only when there is
// neither a point nor an exponent.
TEST_P(NumberTextDouble, AppendsPointZeroOnlyToPlainWholeNumbers) {
  EXPECT_EQ(doubleText(GetParam().value), GetParam().expected) << "value " << GetParam().value;
}

// 1e14 is plain and becomes 100000000000000.0, while 1e15 reaches the 15-digit limit, turns
// scientific and gets no suffix. 999999999999999.4 is not whole, but rounding to 15 digits drops
// its fraction, so it does get .0. Negative zero is written as 0.0.
INSTANTIATE_TEST_SUITE_P(Cases, NumberTextDouble,
                         ::testing::Values(DoubleCase{0.0, "0.0"}, DoubleCase{-0.0, "0.0"}, DoubleCase{25.0, "25.0"},
                                           DoubleCase{-7.0, "-7.0"}, DoubleCase{1e15, "1E+15"}, DoubleCase{2.5, "2.5"},
                                           DoubleCase{1.5e20, "1.5E+20"}, DoubleCase{8123456789.0, "8123456789.0"},
                                           DoubleCase{1e14, "100000000000000.0"}, DoubleCase{0.0001, "0.0001"},
                                           DoubleCase{1e-5, "1E-05"}, DoubleCase{123456789012.3456, "123456789012.346"},
                                           DoubleCase{999999999999999.4, "999999999999999.0"},
                                           DoubleCase{0.30000000000000004, "0.3"}));

// ---- integers ----------------------------------------------------------------------------------

TEST(NumberTextInteger, WritesDecimalDigitsOverTheWholeRange) {
  auto intText = [](std::int32_t v) { return text([&](char* o, std::size_t s) { return NumberText::writeInt(o, s, v); }); };
  auto uintText = [](std::uint32_t v) { return text([&](char* o, std::size_t s) { return NumberText::writeUInt(o, s, v); }); };
  auto longText = [](std::int64_t v) { return text([&](char* o, std::size_t s) { return NumberText::writeLong(o, s, v); }); };
  EXPECT_EQ(intText(0), "0");
  EXPECT_EQ(intText(1234), "1234");
  EXPECT_EQ(intText(-1), "-1");
  EXPECT_EQ(intText(std::numeric_limits<std::int32_t>::max()), "2147483647");
  // The magnitude of the lowest value is one more than the highest int32 can hold, so a writer
  // that negates in the same type would overflow here. The int64 minimum below is the same case.
  EXPECT_EQ(intText(std::numeric_limits<std::int32_t>::min()), "-2147483648");
  EXPECT_EQ(uintText(0), "0");
  EXPECT_EQ(uintText(26), "26");
  EXPECT_EQ(uintText(std::numeric_limits<std::uint32_t>::max()), "4294967295");
  EXPECT_EQ(longText(1717400000123456768), "1717400000123456768");
  EXPECT_EQ(longText(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
  EXPECT_EQ(longText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(longText(-10), "-10");
  // Every digit count, both signs.
  std::int64_t p = 1;
  // p runs from 1 to 10^17, and the last step leaves 10^18, which still fits in 64 bits. With p -
  // 1 next to p, both sides of each change in length are covered, for example 999 and 1000.
  for (int digits = 1; digits <= 18; ++digits, p *= 10) {
    EXPECT_EQ(longText(p), std::to_string(p));
    EXPECT_EQ(longText(p - 1), std::to_string(p - 1));
    EXPECT_EQ(longText(-p), std::to_string(-p));
    // Keeps the narrowing casts below exact. 10^9 is the last power of ten that fits in an int32,
    // so larger ones are tried only as int64.
    if (p <= std::numeric_limits<std::int32_t>::max()) {
      EXPECT_EQ(intText(static_cast<std::int32_t>(-p)), std::to_string(-p));
      EXPECT_EQ(uintText(static_cast<std::uint32_t>(p - 1)), std::to_string(p - 1));
    }
  }
}

// ---- pose texts --------------------------------------------------------------------------------

TEST(NumberTextPose, VectorAndRotationTexts) {
  auto vector = [](float x, float y, float z) {
    return text([&](char* o, std::size_t s) { return NumberText::writeVector(o, s, x, y, z); });
  };
  auto rotation = [](float x, float y, float z, float w) {
    return text([&](char* o, std::size_t s) { return NumberText::writeRotation(o, s, x, y, z, w); });
  };
  // Components have two decimals. 0.125 is a tie and goes up to 0.13, while -0.001 rounds to zero
  // and loses its sign.
  EXPECT_EQ(vector(0.125f, -0.001f, 1.5f), "(0.13, 0.00, 1.50)");
  EXPECT_EQ(vector(-0.004f, 0.005f, 2.0f), "(0.00, 0.01, 2.00)");
  EXPECT_EQ(vector(0.03f, -0.01f, 0.0f), "(0.03, -0.01, 0.00)");
  // Rotations have five decimals, and here too a negative zero is written without a sign.
  EXPECT_EQ(rotation(0, 0, 0, 1), "(0.00000, 0.00000, 0.00000, 1.00000)");
  EXPECT_EQ(rotation(0, 0.7071068f, -0.0f, 0.7071068f), "(0.00000, 0.70711, 0.00000, 0.70711)");
  // Each component is first cut to seven significant digits, so FLT_MAX becomes 3402823 followed
  // by 32 zeros instead of its exact digits.
  EXPECT_EQ(vector(-FLT_MAX, 1e-30f, -1e-30f), "(-340282300000000000000000000000000000000.00, 0.00, 0.00)");
  // A NaN component is written as a word in its place and leaves the others as they are.
  EXPECT_EQ(rotation(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1), "(NaN, 0.00000, 0.00000, 1.00000)");
}

struct FixedCase {
  float value;
  // Digits after the point. With 0 there is no point at all: 1.5 gives 2.
  int decimals;
  const char* expected;
};

class NumberTextFixed : public ::testing::TestWithParam<FixedCase> {};

// Two roundings are expected, one after the other, and merging them into one would change results.
// 1.005f is slightly less than 1.005: seven digits make it 1.005000, whose first dropped digit at
// two decimals is 5, so it goes up to 1.01.
TEST_P(NumberTextFixed, RoundsToSevenDigitsThenToTheDecimals) {
  const FixedCase& c = GetParam();
  EXPECT_EQ(fixed(c.value, c.decimals), c.expected) << "value " << c.value;
}

// Carries may lengthen the integer part: -9.995 becomes -10.00. 16777217 does not exist as a float
// and is stored as 16777216, which seven digits turn into 16777220. Small negative values such as
// -0.0049 round to zero and must not keep a minus sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberTextFixed,
    ::testing::Values(
        // The first rounding matters: these floats lie just below the tie (1.00499999...,
        // 2.67499995..., 0.00499999988..., 4.99999987e-06) and a single rounding would go down.
        FixedCase{1.005f, 2, "1.01"}, FixedCase{2.675f, 2, "2.68"}, FixedCase{0.005f, 2, "0.01"},
        FixedCase{-0.005f, 2, "-0.01"}, FixedCase{5e-6f, 5, "0.00001"}, FixedCase{0.125f, 2, "0.13"},
        FixedCase{-0.125f, 2, "-0.13"}, FixedCase{0.0049f, 2, "0.00"}, FixedCase{-0.0049f, 2, "0.00"},
        FixedCase{-4e-6f, 5, "0.00000"}, FixedCase{-0.0f, 2, "0.00"}, FixedCase{0.995f, 2, "1.00"},
        FixedCase{-9.995f, 2, "-10.00"}, FixedCase{1234567.5f, 2, "1234568.00"}, FixedCase{12345.678f, 2, "12345.68"},
        FixedCase{16777217.0f, 2, "16777220.00"}, FixedCase{1.5f, 0, "2"}, FixedCase{0.4f, 0, "0"},
        FixedCase{FLT_TRUE_MIN, 5, "0.00000"}, FixedCase{0.99999994f, 5, "1.00000"}));

// ---- camera scientific text --------------------------------------------------------------------

TEST(NumberTextScientific, SixteenDecimalsAndThreeExponentDigits) {
  // One digit before the point and 16 after it make 17 significant digits, with trailing zeros
  // kept and the exponent padded to three digits.
  EXPECT_EQ(scientific(1234.5678), "1.2345678000000000E+003");
  EXPECT_EQ(scientific(0.0), "0.0000000000000000E+000");
  EXPECT_EQ(scientific(-0.0), "0.0000000000000000E+000");
  EXPECT_EQ(scientific(-0.5), "-5.0000000000000000E-001");
  EXPECT_EQ(scientific(0.1), "1.0000000000000001E-001");
  // The float is widened first, so its binary error becomes visible: 17 digits show
  // 76.349998474121094, not 76.35.
  EXPECT_EQ(scientific(static_cast<double>(76.35f)), "7.6349998474121094E+001");
  EXPECT_EQ(scientific(1e-300), "1.0000000000000000E-300");
  EXPECT_EQ(scientific(DBL_MAX), "1.7976931348623157E+308");
  EXPECT_EQ(scientific(-4.9406564584124654e-324), "-4.9406564584124654E-324");
  // The literal has more nines than a double can hold and is already exactly 10 when the writer
  // gets it, so this checks the exponent of 10, not a carry.
  EXPECT_EQ(scientific(9.99999999999999999), "1.0000000000000000E+001");
}

// ---- buffer limits -----------------------------------------------------------------------------

TEST(NumberTextBuffer, TooSmallWritesNothingAndReturnsZero) {
  using Writer = std::size_t (*)(char*, std::size_t);
  // The values are chosen to give long texts: negative, many digits, wide exponents or FLT_MAX in
  // fixed point. The lambdas capture nothing, which is what lets them convert to the plain
  // function pointer type.
  const Writer writers[] = {
      [](char* o, std::size_t s) { return NumberText::writeGeneral(o, s, -1.2345678901234567e-300, 17); },
      [](char* o, std::size_t s) { return NumberText::writeGeneral(o, s, -0.00012345678901234567, 17); },
      [](char* o, std::size_t s) { return NumberText::writeDouble(o, s, -123456789012345.0); },
      [](char* o, std::size_t s) { return NumberText::writeFloat(o, s, -1.2345678e-20f); },
      [](char* o, std::size_t s) { return NumberText::writeRoundTrip(o, s, -1.17549435e-38f); },
      [](char* o, std::size_t s) { return NumberText::writeInt(o, s, std::numeric_limits<std::int32_t>::min()); },
      [](char* o, std::size_t s) { return NumberText::writeUInt(o, s, 4000000000u); },
      [](char* o, std::size_t s) { return NumberText::writeLong(o, s, std::numeric_limits<std::int64_t>::min()); },
      [](char* o, std::size_t s) { return NumberText::writeFixed(o, s, -FLT_MAX, 5); },
      [](char* o, std::size_t s) { return NumberText::writeVector(o, s, -FLT_MAX, -FLT_MAX, -FLT_MAX); },
      [](char* o, std::size_t s) {
        return NumberText::writeRotation(o, s, -FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);
      },
      [](char* o, std::size_t s) { return NumberText::writeScientific(o, s, -1e-300); },
      [](char* o, std::size_t s) { return NumberText::writeDouble(o, s, -std::numeric_limits<double>::infinity()); },
  };
  // Matched to writers by position, so an entry added or moved in one table must be added or moved
  // in the other. The writeFixed case uses five decimals and is therefore held to the limit of a
  // rotation component.
  const std::size_t maxima[] = {NumberText::kGeneralMax, NumberText::kGeneralMax, NumberText::kGeneralMax,
                                NumberText::kGeneralMax, NumberText::kGeneralMax, NumberText::kIntMax,
                                NumberText::kUIntMax,    NumberText::kLongMax,    NumberText::kRotationComponentMax,
                                NumberText::kVectorMax,  NumberText::kRotationMax, NumberText::kScientificMax,
                                NumberText::kGeneralMax};
  for (std::size_t i = 0; i < std::size(writers); ++i) {
    char buffer[256];
    // A run with ample room gives the true length, from which the tight sizes below are derived.
    const std::size_t length = writers[i](buffer, sizeof buffer);
    ASSERT_GT(length, 0u) << "writer " << i;
    EXPECT_LE(length, maxima[i]) << "writer " << i;
    const std::string full(buffer, length);
    char small[256];
    std::fill(std::begin(small), std::end(small), '#');
    // One character short must be refused as a whole: the return is 0, and the next check sees
    // that no '#' was overwritten by a partial text.
    EXPECT_EQ(writers[i](small, length - 1), 0u) << "writer " << i;
    EXPECT_EQ(std::string(small, length), std::string(length, '#')) << "writer " << i;
    // A buffer of exactly the text's length is enough, which means no room is needed for a
    // terminator. The '#' after the text, checked last, shows that none is written either.
    EXPECT_EQ(writers[i](small, length), length) << "writer " << i;
    EXPECT_EQ(std::string(small, length), full) << "writer " << i;
    EXPECT_EQ(small[length], '#') << "writer " << i;
  }
}

// ---- sampled comparison with the reference ------------------------------------------------------

// Binary values whose exact decimal has precision + 1 significant digits ending in 5: the ties
// at that precision. They are m * 2^-k with m odd, whose decimal digits are those of m * 5^k.
template <typename Float>
std::vector<Float> decimalTies(int precision, int mantissaBits, int perExponent) {
  // m * 5^k must have precision + 1 digits, so it lies from low up to but not including high, and
  // m must fit the mantissa for the value to be exact. With precision 7 and k = 1, m = 2000001
  // gives 2000001 / 2 = 1000000.5, whose digits 10000005 are eight and end in 5.
  std::vector<Float> ties;
  const double low = std::pow(10.0, precision);
  const double high = std::pow(10.0, precision + 1);
  const double mantissaLimit = std::ldexp(1.0, mantissaBits);
  for (int k = 0; k <= 40; ++k) {
    const double p5 = std::pow(5.0, k);
    const double first = std::ceil(low / p5);
    const double last = std::min(std::floor((high - 1) / p5), mantissaLimit - 1);
    // Happens when k is too small for any mantissa to reach low, or when 5^k alone has too many
    // digits.
    if (first > last) continue;
    // Spreads roughly perExponent values over the range, or takes every m when the range is
    // shorter. With a stride of 1 an even m and the odd one after it give the same tie twice,
    // which does no harm.
    const double stride = std::max(1.0, std::floor((last - first) / perExponent));
    for (double m = first; m <= last; m += stride) {
      auto mi = static_cast<std::uint64_t>(m) | 1u;  // odd
      // For k = 0 there is no factor of five to make the last digit a 5, so it is set directly:
      // 12345671 becomes 12345675.
      if (k == 0) mi = mi / 10 * 10 + 5;
      // Forcing the low bit or the last digit can raise m beyond the range, where it might have
      // too many digits or bits.
      if (static_cast<double>(mi) > last) continue;
      ties.push_back(std::ldexp(static_cast<Float>(mi), -k));
    }
  }
  return ties;
}

template <typename Float>
void addWithNeighbours(std::vector<Float>& out, Float value) {
  // Adds six values: both signs, each with the next value above and below. A tie thus comes with
  // neighbours that must round down and up. Next to the smallest subnormal the inner neighbour is
  // zero.
  for (Float v : {value, -value}) {
    out.push_back(v);
    out.push_back(std::nextafter(v, std::numeric_limits<Float>::infinity()));
    out.push_back(std::nextafter(v, -std::numeric_limits<Float>::infinity()));
  }
}

std::vector<float> sampledFloats() {
  std::vector<float> values;
  // The counter is 64 bits wide because a 32-bit one could never exceed the limit and the loop
  // would not end. The step is odd, so the low mantissa bits vary from sample to sample; it gives
  // about 1,047,800 patterns, of which one in 256 is infinite or NaN.
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4099) {
    const float value = floatFromBits(static_cast<std::uint32_t>(bits));
    if (std::isfinite(value)) values.push_back(value);
  }
  // From the smallest subnormal to the largest power of two. The spacing of floats changes at each
  // power, which is where deciding if a short text reads back is most delicate.
  for (int k = -149; k <= 127; ++k) addWithNeighbours(values, std::ldexp(1.0f, k));
  // Seven and nine are the digit counts of the FLOAT and round-trip texts, and 24 is the mantissa
  // width of a float.
  for (int precision : {7, 9}) {
    for (float tie : decimalTies<float>(precision, 24, 300)) addWithNeighbours(values, tie);
  }
  std::vector<float> finite;
  for (float v : values) {
    if (std::isfinite(v)) finite.push_back(v);
  }
  return finite;
}

TEST(NumberTextSampled, FloatTextsMatchTheReference) {
  const std::vector<float> values = sampledFloats();
  int failures = 0;
  // Stops after 20 failures so that a broken writer does not flood the log.
  for (std::size_t i = 0; i < values.size() && failures < 20; ++i) {
    const float v = values[i];
    const ref::Decimal exact = ref::expand(v);
    const std::string expected7 = ref::general(exact, 7);
    const std::string got7 = floatText(v);
    const std::string expectedTrip = ref::roundTrip(exact, v);
    const std::string gotTrip = roundTrip(v);
    if (got7 != expected7 || gotTrip != expectedTrip) {
      ++failures;
      ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(v) << std::dec << ": FLOAT " << got7
                    << " (expected " << expected7 << "), round trip " << gotTrip << " (expected " << expectedTrip << ")";
    }
    // The fixed texts are compared for every sixteenth value only, at the two and five decimals
    // used by vectors and rotations.
    if (i % 16 == 0) {
      for (int decimals : {2, 5}) {
        const std::string expectedFixed = ref::fixed(v, decimals);
        const std::string gotFixed = fixed(v, decimals);
        if (gotFixed != expectedFixed) {
          ++failures;
          ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(v) << std::dec << ": fixed "
                        << decimals << " " << gotFixed << " (expected " << expectedFixed << ")";
        }
      }
    }
  }
  // Guards the sample itself: a mistake in building it could leave few values, and the loop above
  // would then pass without testing much.
  EXPECT_GT(values.size(), 1000000u);
}

std::vector<double> sampledDoubles() {
  std::vector<double> values;
  // A constant seed gives the same engine output on each run, so a failure can be repeated.
  std::mt19937_64 random(20240607);
  // Random bit patterns spread over all exponents, so ordinary magnitudes are rare among them and
  // are added separately below.
  for (int i = 0; i < 50000; ++i) {
    const double value = std::bit_cast<double>(random());
    if (std::isfinite(value)) values.push_back(value);
  }
  // Realistic magnitudes: display times in milliseconds, camera parameters.
  std::uniform_real_distribution<double> times(1e6, 1e13);
  std::uniform_real_distribution<double> small(-1000.0, 1000.0);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(times(random));
    values.push_back(small(random));
  }
  for (int k = -1074; k <= 1023; ++k) addWithNeighbours(values, std::ldexp(1.0, k));
  // 15 digits are used by the DOUBLE text and 17 by the scientific one; 53 is the mantissa width
  // of a double.
  for (int precision : {15, 16, 17}) {
    for (double tie : decimalTies<double>(precision, 53, 200)) addWithNeighbours(values, tie);
  }
  std::vector<double> finite;
  for (double v : values) {
    if (std::isfinite(v)) finite.push_back(v);
  }
  return finite;
}

TEST(NumberTextSampled, DoubleTextsMatchTheReference) {
  const std::vector<double> values = sampledDoubles();
  int failures = 0;
  for (std::size_t i = 0; i < values.size() && failures < 20; ++i) {
    const double v = values[i];
    // Cycles through 1 to 17 with the index: value 0 is tried at 1 digit, value 16 at 17 and value
    // 17 at 1 again.
    const int precision = 1 + static_cast<int>(i % 17);
    // Expanded once, since all three expected texts are rounded from the same exact digits.
    const ref::Decimal exact = ref::expand(v);
    const std::string expected = ref::general(exact, precision);
    const std::string got = general(v, precision);
    const std::string expectedDouble = ref::doubleText(exact);
    const std::string gotDouble = doubleText(v);
    const std::string expectedScientific = ref::scientific(exact);
    const std::string gotScientific = scientific(v);
    if (got != expected || gotDouble != expectedDouble || gotScientific != expectedScientific) {
      ++failures;
      ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint64_t>(v) << std::dec << ": general "
                    << precision << " " << got << " (expected " << expected << "), DOUBLE " << gotDouble
                    << " (expected " << expectedDouble << "), scientific " << gotScientific << " (expected "
                    << expectedScientific << ")";
    }
  }
}

// The reference itself against the C library, which agrees except on exact ties (it rounds them to
// even). Guards the reference from a mistake shared with the code under test.
TEST(NumberTextSampled, ReferenceAgreesWithTheCLibraryAwayFromTies) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    // Odd turns use raw doubles and even turns widened floats. The precision below repeats every
    // 17 turns, an odd number, so both kinds meet every precision.
    const double v = i % 2 ? std::bit_cast<double>(random())
                           : static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
    if (!std::isfinite(v) || v == 0) continue;
    const int precision = 1 + i % 17;
    const ref::Decimal exact = ref::expand(v);
    // Skips exact ties, the one place where the two differ. 0.125 at precision 2 has the digits
    // 125: the reference gives 13 and the C library 12. exactTail matters because a 5 followed by
    // dropped nonzero digits is above the tie, and both then round up.
    if (static_cast<int>(exact.digits.size()) == precision + 1 && exact.digits.back() == '5' && exact.exactTail) {
      continue;
    }
    const ref::Decimal rounded = ref::roundDigits(exact, precision);
    char c[64];
    // The e format counts decimals after the first digit, so precision - 1 of them gives precision
    // significant digits.
    std::snprintf(c, sizeof c, "%.*e", precision - 1, v);
    std::string mantissa(c, std::strchr(c, 'e'));
    mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
    if (mantissa[0] == '-') mantissa.erase(0, 1);
    // The reference keeps no trailing zeros, so they are removed here too; the point and the sign
    // went before, which leaves bare digits to compare.
    mantissa.erase(mantissa.find_last_not_of('0') + 1);
    ASSERT_EQ(rounded.digits, mantissa) << c;
    ASSERT_EQ(rounded.exponent, std::atoi(std::strchr(c, 'e') + 1)) << c;
  }
  // Ties in the reference on the sampled set of ties: the C library rounds those to even.
  for (float tie : decimalTies<float>(7, 24, 50)) {
    // Also proves that decimalTies does its job: eight digits, the last one a 5 and nothing left
    // out, which is an exact tie at seven digits.
    const ref::Decimal exact = ref::expand(tie);
    ASSERT_EQ(exact.digits.size(), 8u) << tie;
    ASSERT_EQ(exact.digits.back(), '5') << tie;
    ASSERT_TRUE(exact.exactTail) << tie;
  }
}

}  // namespace
