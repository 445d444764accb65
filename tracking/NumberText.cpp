#include "tracking/NumberText.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstring>

// How the digits are found. A binary value m * 2^q is scaled by 10^k so that its integer part has
// the wanted number of digits; the scaled value is held exactly as whole + rem / den in integers
// of at most 128 bits:
//   k >= 0: m * 5^k * 2^(q + k), i.e. a 64 x 128-bit product shifted by q + k;
//   k <  0: m * 2^q / 10^-k, one 128-bit division (floats of 10^9 and more only).
// Every float fits this form, as does every double from about 1e-34 to 1e+38; doubles outside
// that range take an exact base-10^9 big-integer route. Knowing the exact remainder gives the
// rounding and, for the round-trip text, the distance between the rounded decimal and the float,
// which decides whether a correctly rounding reader would give the float back.

namespace Robot {
namespace {

__extension__ typedef unsigned __int128 u128;

constexpr int kMaxPow5 = 55;  // 5^55 < 2^128 < 5^56
constexpr int kMaxPow10 = 38;

constexpr std::array<u128, kMaxPow5 + 1> kPow5 = [] {
  std::array<u128, kMaxPow5 + 1> table{};
  u128 p = 1;
  for (auto& entry : table) {
    entry = p;
    p *= 5;
  }
  return table;
}();

constexpr std::array<u128, kMaxPow10 + 1> kPow10 = [] {
  std::array<u128, kMaxPow10 + 1> table{};
  u128 p = 1;
  for (auto& entry : table) {
    entry = p;
    p *= 10;
  }
  return table;
}();

constexpr std::array<std::uint64_t, 20> kPow10u64 = [] {
  std::array<std::uint64_t, 20> table{};
  std::uint64_t p = 1;
  for (auto& entry : table) {
    entry = p;
    p *= 10;
  }
  return table;
}();

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr char kNaN[] = "NaN";
constexpr char kInfinity[] = "Infinity";
constexpr char kMinusInfinity[] = "-Infinity";

// ---- binary decomposition ---------------------------------------------------------------------

struct Binary {
  std::uint64_t m = 0;       // integer significand, implicit bit included
  int q = 0;                 // value = m * 2^q
  bool negative = false;
  bool narrowBelow = false;  // the next smaller float is half as far away as the next larger one
  bool finite = true;
  bool nan = false;
};

Binary decompose(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t fraction = bits & 0x7FFFFFu;
  const int biased = static_cast<int>((bits >> 23) & 0xFFu);
  Binary b;
  b.negative = (bits >> 31) != 0;
  if (biased == 0xFF) {
    b.finite = false;
    b.nan = fraction != 0;
    return b;
  }
  if (biased == 0) {
    b.m = fraction;
    b.q = -149;
  } else {
    b.m = fraction | 0x800000u;
    b.q = biased - 150;
    b.narrowBelow = fraction == 0 && biased > 1;
  }
  return b;
}

Binary decompose(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFull;
  const int biased = static_cast<int>((bits >> 52) & 0x7FFu);
  Binary b;
  b.negative = (bits >> 63) != 0;
  if (biased == 0x7FF) {
    b.finite = false;
    b.nan = fraction != 0;
    return b;
  }
  if (biased == 0) {
    b.m = fraction;
    b.q = -1074;
  } else {
    b.m = fraction | (1ull << 52);
    b.q = biased - 1075;
    b.narrowBelow = fraction == 0 && biased > 1;
  }
  return b;
}

// floor(b * log10(2)), exact for |b| <= 1650.
constexpr int floorLog10Pow2(int b) { return (b * 78913) >> 18; }

// ---- exact scaling ----------------------------------------------------------------------------

// |value| * 10^k = whole + rem / den exactly, with 10^(digits-1) <= whole < 10^(digits+1).
// ulp is one step of the binary value in the same units as rem.
struct Scaled {
  std::uint64_t whole = 0;
  u128 rem = 0;
  u128 den = 1;
  u128 ulp = 0;
  int exponent = 0;  // decimal exponent of the value: whole has digits + extra digits
  int extra = 0;     // 1 when whole has one digit more than asked for
};

int bitLength(u128 x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<std::uint64_t>(x));
}

// Returns false when the exact quantities would not fit 128 bits (some doubles only). `digits`
// is at most 17. Rounding needs 2 * rem to fit; the round-trip check of a float multiplies den by
// up to 10^3 and a distance by 4, and floats keep den below 2^106, so that fits as well.
bool scale(std::uint64_t m, int q, int digits, Scaled& s) {
  const int b = q + 63 - std::countl_zero(m);
  const int e0 = floorLog10Pow2(b);
  const int k = digits - 1 - e0;
  if (k >= 0) {
    if (k > kMaxPow5) return false;
    const u128 p5 = kPow5[static_cast<std::size_t>(k)];
    // m * 5^k as three 64-bit words w2:w1:w0.
    const u128 low = static_cast<u128>(static_cast<std::uint64_t>(p5)) * m;
    const u128 high = static_cast<u128>(static_cast<std::uint64_t>(p5 >> 64)) * m;
    const std::uint64_t w0 = static_cast<std::uint64_t>(low);
    const u128 middle = (low >> 64) + static_cast<std::uint64_t>(high);
    const std::uint64_t w1 = static_cast<std::uint64_t>(middle);
    const std::uint64_t w2 = static_cast<std::uint64_t>(high >> 64) + static_cast<std::uint64_t>(middle >> 64);
    const int shift = q + k;
    if (shift >= 0) {
      // An integer already; it has at most digits + 1 digits, so the product is small.
      s.whole = w0 << shift;
      s.rem = 0;
      s.den = 1;
      s.ulp = p5 << shift;
    } else {
      const int d = -shift;
      if (d > 116) return false;
      const u128 low128 = (static_cast<u128>(w1) << 64) | w0;
      if (d >= 64) {
        const u128 high128 = (static_cast<u128>(w2) << 64) | w1;
        s.whole = static_cast<std::uint64_t>(high128 >> (d - 64));
      } else {
        s.whole = (w1 << (64 - d)) | (w0 >> d);
      }
      s.den = static_cast<u128>(1) << d;
      s.rem = low128 & (s.den - 1);
      s.ulp = p5;
    }
  } else {
    // m * 2^q / 10^j = m * 2^(q - j) / 5^j: the smaller divisor mostly fits 64 bits, which
    // keeps the 128-bit division on its quick path.
    const int j = -k;
    if (j > 34) return false;
    const int shift = q - j;
    u128 numerator = m;
    u128 den = kPow5[static_cast<std::size_t>(j)];
    if (shift >= 0) {
      if (64 - std::countl_zero(m) + shift > 127) return false;
      numerator <<= shift;
      s.ulp = static_cast<u128>(1) << shift;
    } else {
      if (bitLength(den) - shift > 120) return false;
      den <<= -shift;
      s.ulp = 1;
    }
    s.whole = static_cast<std::uint64_t>(numerator / den);
    s.rem = numerator - static_cast<u128>(s.whole) * den;
    s.den = den;
  }
  assert(s.whole >= kPow10u64[static_cast<std::size_t>(digits - 1)]);
  s.extra = s.whole >= kPow10u64[static_cast<std::size_t>(digits)] ? 1 : 0;
  s.exponent = e0 + s.extra;
  return true;
}

// ---- rounding ---------------------------------------------------------------------------------

struct Rounded {
  std::uint64_t n = 0;       // exactly `digits` digits
  int exponent = 0;          // decimal exponent after rounding (a carry may have raised it)
  bool up = false;
  std::uint64_t dropped = 0;  // the dropped whole digits, below `unit`
  std::uint64_t unit = 1;     // 10^(number of dropped whole digits)
};

// The float texts drop one to three digits; constant divisors keep the hardware divide out.
std::uint64_t dividePow10(std::uint64_t x, int exponent) {
  switch (exponent) {
    case 1: return x / 10;
    case 2: return x / 100;
    case 3: return x / 1000;
    default: return x / kPow10u64[static_cast<std::size_t>(exponent)];
  }
}

// Rounds the scaled value to `digits` digits, `scaledDigits` being what scale() was asked for.
// When whole digits are dropped, they alone decide: the fraction rem / den < 1 can lift them to
// half a unit only if they are half a unit already, as the unit is even.
inline Rounded roundScaled(const Scaled& s, int scaledDigits, int digits) {
  const int drop = scaledDigits - digits + s.extra;
  Rounded r;
  std::uint64_t kept = s.whole;
  if (drop > 0) {
    r.unit = kPow10u64[static_cast<std::size_t>(drop)];
    kept = dividePow10(s.whole, drop);
    r.dropped = s.whole - kept * r.unit;
    r.up = 2 * r.dropped >= r.unit;
  } else {
    r.up = 2 * s.rem >= s.den;
  }
  r.n = kept + (r.up ? 1 : 0);
  r.exponent = s.exponent;
  if (r.n == kPow10u64[static_cast<std::size_t>(digits)]) {
    r.n = kPow10u64[static_cast<std::size_t>(digits - 1)];
    ++r.exponent;
  }
  return r;
}

// Whether a reader rounding to nearest (ties to even) turns the rounded decimal back into the
// binary value: the decimal must lie within half a step of the value, a quarter step below a
// power of two (where the next smaller value is closer), and on that boundary only an even
// significand wins. The distance is taken in the units of rem.
bool readsBack(const Binary& b, const Scaled& s, const Rounded& r) {
  const u128 rest = static_cast<u128>(r.dropped) * s.den + s.rem;
  const u128 dist = r.up ? static_cast<u128>(r.unit) * s.den - rest : rest;
  if (dist == 0) return true;
  const u128 factor = (!r.up && b.narrowBelow) ? 4 : 2;
  const u128 scaledDist = factor * dist;
  if (scaledDist != s.ulp) return scaledDist < s.ulp;
  return (b.m & 1) == 0;
}

// ---- exact digits for doubles outside the 128-bit range ----------------------------------------

// |value| = m * 2^q as a base-10^9 integer times 10^min(q, 0); slow, but only values below about
// 1e-34 or above 1e+38 come here.
Rounded roundBig(std::uint64_t m, int q, int digits) {
  constexpr std::uint32_t kBase = 1000000000u;
  std::uint32_t limbs[96];  // least significant first; 5^1074 * 2^53 has 767 digits
  int count = 0;
  for (std::uint64_t rest = m; rest != 0; rest /= kBase) limbs[count++] = static_cast<std::uint32_t>(rest % kBase);
  auto multiply = [&](std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < count; ++i) {
      const std::uint64_t t = static_cast<std::uint64_t>(limbs[i]) * factor + carry;
      limbs[i] = static_cast<std::uint32_t>(t % kBase);
      carry = t / kBase;
    }
    while (carry != 0) {
      limbs[count++] = static_cast<std::uint32_t>(carry % kBase);
      carry /= kBase;
    }
  };
  int pointShift = 0;
  if (q >= 0) {
    for (int left = q; left > 0; left -= 29) multiply(1u << (left < 29 ? left : 29));
  } else {
    constexpr std::uint32_t kPow5Chunk = 1220703125u;  // 5^13
    int left = -q;
    for (; left >= 13; left -= 13) multiply(kPow5Chunk);
    std::uint32_t tail = 1;
    for (; left > 0; --left) tail *= 5;
    multiply(tail);
    pointShift = q;
  }
  // The leading digits: the top limb and the two below it hold at least 19 of them.
  char lead[27];
  int leadCount = 0;
  {
    std::uint32_t top = limbs[count - 1];
    char tmp[9];
    int t = 0;
    while (top != 0) {
      tmp[t++] = static_cast<char>('0' + top % 10);
      top /= 10;
    }
    while (t > 0) lead[leadCount++] = tmp[--t];
    for (int i = count - 2; i >= 0 && i >= count - 3; --i) {
      std::uint32_t limb = limbs[i];
      for (int dgt = 8; dgt >= 0; --dgt) {
        lead[leadCount + dgt] = static_cast<char>('0' + limb % 10);
        limb /= 10;
      }
      leadCount += 9;
    }
  }
  const int lowerLimbsInLead = count - 1 < 2 ? count - 1 : 2;
  const int totalDigits = (leadCount - 9 * lowerLimbsInLead) + 9 * (count - 1);
  Rounded r;
  std::uint64_t n = 0;
  for (int i = 0; i < digits; ++i) n = n * 10 + static_cast<std::uint64_t>(i < leadCount ? lead[i] - '0' : 0);
  r.up = digits < leadCount && lead[digits] >= '5';
  r.n = n + (r.up ? 1 : 0);
  r.exponent = totalDigits - 1 + pointShift;
  if (r.n == kPow10u64[static_cast<std::size_t>(digits)]) {
    r.n = kPow10u64[static_cast<std::size_t>(digits - 1)];
    ++r.exponent;
  }
  return r;
}

Rounded roundDouble(const Binary& b, int digits) {
  Scaled s;
  if (scale(b.m, b.q, digits, s)) return roundScaled(s, digits, digits);
  return roundBig(b.m, b.q, digits);
}

// ---- text -------------------------------------------------------------------------------------

std::size_t copyText(char* out, std::size_t size, const char* text, std::size_t length) {
  if (length > size) return 0;
  std::memcpy(out, text, length);
  return length;
}

std::size_t writeNonFinite(char* out, std::size_t size, const Binary& b) {
  if (b.nan) return copyText(out, size, kNaN, sizeof kNaN - 1);
  if (b.negative) return copyText(out, size, kMinusInfinity, sizeof kMinusInfinity - 1);
  return copyText(out, size, kInfinity, sizeof kInfinity - 1);
}

// Writes exactly `count` digits of n (leading zeros included), ending just before `end`.
inline void writeDigitsBackward(char* end, std::uint64_t n, int count) {
  if (n <= 0xFFFFFFFFu) {
    auto small = static_cast<std::uint32_t>(n);
    while (count >= 2) {
      const auto pair = static_cast<std::size_t>(small % 100) * 2;
      small /= 100;
      end -= 2;
      end[0] = kDigitPairs[pair];
      end[1] = kDigitPairs[pair + 1];
      count -= 2;
    }
    if (count == 1) *--end = static_cast<char>('0' + small % 10);
    return;
  }
  while (count >= 2) {
    const auto pair = static_cast<std::size_t>(n % 100) * 2;
    n /= 100;
    end -= 2;
    end[0] = kDigitPairs[pair];
    end[1] = kDigitPairs[pair + 1];
    count -= 2;
  }
  if (count == 1) *--end = static_cast<char>('0' + n % 10);
}

int decimalLength(std::uint64_t n) {
  int length = 1;
  while (length < 20 && n >= kPow10u64[static_cast<std::size_t>(length)]) ++length;
  return length;
}

// Writes "E", the sign and the exponent (below 1000) with at least `minDigits` (2 or 3) digits.
char* writeExponent(char* p, int exponent, int minDigits) {
  *p++ = 'E';
  *p++ = exponent < 0 ? '-' : '+';
  const auto magnitude = static_cast<std::uint32_t>(exponent < 0 ? -exponent : exponent);
  if (magnitude >= 100 || minDigits > 2) {
    *p++ = static_cast<char>('0' + magnitude / 100);
  }
  const std::size_t pair = (magnitude % 100) * 2;
  p[0] = kDigitPairs[pair];
  p[1] = kDigitPairs[pair + 1];
  return p + 2;
}

int exponentLength(int exponent, int minDigits) {
  const int magnitude = exponent < 0 ? -exponent : exponent;
  return 2 + ((magnitude >= 100 || minDigits > 2) ? 3 : 2);
}

// The general text of a rounded value: steps 3 and 4 of the rules (the digits are already rounded).
// With pointZero a plain whole number gets ".0".
std::size_t writeRounded(char* out, std::size_t size, bool negative, const Rounded& r, int precision,
                         bool pointZero = false) {
  char digits[20];
  writeDigitsBackward(digits + precision, r.n, precision);
  int length = precision;
  while (length > 1 && digits[length - 1] == '0') --length;
  const int e = r.exponent;
  const int sign = negative ? 1 : 0;
  if (e >= precision || e <= -5) {
    const int total = sign + 1 + (length > 1 ? length : 0) + exponentLength(e, 2);
    if (static_cast<std::size_t>(total) > size) return 0;
    char* p = out;
    if (negative) *p++ = '-';
    *p++ = digits[0];
    if (length > 1) {
      *p++ = '.';
      std::memcpy(p, digits + 1, static_cast<std::size_t>(length - 1));
      p += length - 1;
    }
    writeExponent(p, e, 2);
    return static_cast<std::size_t>(total);
  }
  if (e >= 0) {
    const int integerDigits = e + 1;
    const bool whole = length <= integerDigits;
    const int total = sign + (whole ? integerDigits + (pointZero ? 2 : 0) : length + 1);
    if (static_cast<std::size_t>(total) > size) return 0;
    char* p = out;
    if (negative) *p++ = '-';
    if (!whole) {
      std::memcpy(p, digits, static_cast<std::size_t>(integerDigits));
      p += integerDigits;
      *p++ = '.';
      std::memcpy(p, digits + integerDigits, static_cast<std::size_t>(length - integerDigits));
    } else {
      std::memcpy(p, digits, static_cast<std::size_t>(length));
      std::memset(p + length, '0', static_cast<std::size_t>(integerDigits - length));
      if (pointZero) std::memcpy(p + integerDigits, ".0", 2);
    }
    return static_cast<std::size_t>(total);
  }
  const int zeros = -e - 1;
  const int total = sign + 2 + zeros + length;
  if (static_cast<std::size_t>(total) > size) return 0;
  char* p = out;
  if (negative) *p++ = '-';
  *p++ = '0';
  *p++ = '.';
  std::memset(p, '0', static_cast<std::size_t>(zeros));
  std::memcpy(p + zeros, digits, static_cast<std::size_t>(length));
  return static_cast<std::size_t>(total);
}

// The float's exact value scaled for 9 digits; 7 digits are then had by dropping two more.
Scaled scaleFloat(const Binary& b) {
  Scaled s;
  const bool fits = scale(b.m, b.q, 9, s);
  assert(fits);
  static_cast<void>(fits);
  return s;
}

// A fixed-point component from the 7-digit rounding of the value.
std::size_t writeFixedRounded(char* out, std::size_t size, bool negative, const Rounded& r7, int decimals) {
  // r7.n * 10^(r7.exponent - 6): its last digit sits at 10^(r7.exponent - 6).
  const int lastPlace = r7.exponent - 6;
  char* p = out;
  if (lastPlace >= 0) {
    // Integer with no fraction: the seven digits, zeros, the point and zero decimals.
    const int integerDigits = r7.exponent + 1;
    const std::size_t total = (negative ? 1u : 0u) + static_cast<std::size_t>(integerDigits) +
                              (decimals > 0 ? 1u + static_cast<std::size_t>(decimals) : 0u);
    if (total > size) return 0;
    if (negative) *p++ = '-';
    writeDigitsBackward(p + 7, r7.n, 7);
    std::memset(p + 7, '0', static_cast<std::size_t>(lastPlace));
    p += integerDigits;
    if (decimals > 0) {
      *p++ = '.';
      std::memset(p, '0', static_cast<std::size_t>(decimals));
    }
    return total;
  }
  // Now the value is below 10^7 and a whole number of 10^-decimals units after rounding.
  std::uint64_t units = 0;  // the value in units of 10^-decimals
  if (lastPlace >= -decimals) {
    units = r7.n * kPow10u64[static_cast<std::size_t>(lastPlace + decimals)];
  } else {
    const int drop = -decimals - lastPlace;
    if (drop <= 7) {
      const std::uint64_t p10 = kPow10u64[static_cast<std::size_t>(drop)];
      units = r7.n / p10 + (r7.n % p10 >= p10 / 2 ? 1 : 0);
    }
    // With more than seven digits to drop, the first dropped digit is a leading zero: 0.
  }
  const std::uint64_t unit = kPow10u64[static_cast<std::size_t>(decimals)];
  const std::uint64_t integerPart = units / unit;
  const int integerDigits = decimalLength(integerPart);
  const bool sign = negative && units != 0;
  const std::size_t total = (sign ? 1u : 0u) + static_cast<std::size_t>(integerDigits) +
                            (decimals > 0 ? 1u + static_cast<std::size_t>(decimals) : 0u);
  if (total > size) return 0;
  if (sign) *p++ = '-';
  writeDigitsBackward(p + integerDigits, integerPart, integerDigits);
  p += integerDigits;
  if (decimals > 0) {
    *p++ = '.';
    writeDigitsBackward(p + decimals, units % unit, decimals);
  }
  return total;
}

std::size_t writeFixedComponent(char* out, std::size_t size, float value, int decimals) {
  const Binary b = decompose(value);
  if (!b.finite) return writeNonFinite(out, size, b);
  Rounded r7;
  if (b.m == 0) {
    r7.n = 0;
    r7.exponent = -100;  // below any decimal place: writes as zero
  } else {
    r7 = roundScaled(scaleFloat(b), 9, 7);
  }
  return writeFixedRounded(out, size, b.negative, r7, decimals);
}

// Appends the components of a pose text, each followed by ", " except the last, within ( ).
template <std::size_t N>
std::size_t writeTuple(char* out, std::size_t size, const float (&components)[N], int decimals, std::size_t componentMax) {
  char local[N * 46 + 2 * N + 2];
  char* p = local;
  *p++ = '(';
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) {
      *p++ = ',';
      *p++ = ' ';
    }
    p += writeFixedComponent(p, componentMax, components[i], decimals);
  }
  *p++ = ')';
  return copyText(out, size, local, static_cast<std::size_t>(p - local));
}

}  // namespace

std::size_t NumberText::writeGeneral(char* out, std::size_t size, double value, int precision) {
  const int digits = precision < 1 ? 1 : (precision > 17 ? 17 : precision);
  const Binary b = decompose(value);
  if (!b.finite) return writeNonFinite(out, size, b);
  if (b.m == 0) return copyText(out, size, "0", 1);
  return writeRounded(out, size, b.negative, roundDouble(b, digits), digits);
}

std::size_t NumberText::writeFloat(char* out, std::size_t size, float value) {
  const Binary b = decompose(value);
  if (!b.finite) return writeNonFinite(out, size, b);
  if (b.m == 0) return copyText(out, size, "0", 1);
  return writeRounded(out, size, b.negative, roundScaled(scaleFloat(b), 9, 7), 7);
}

std::size_t NumberText::writeDouble(char* out, std::size_t size, double value) {
  const Binary b = decompose(value);
  if (!b.finite) return writeNonFinite(out, size, b);
  if (b.m == 0) return copyText(out, size, "0.0", 3);
  return writeRounded(out, size, b.negative, roundDouble(b, 15), 15, true);
}

std::size_t NumberText::writeRoundTrip(char* out, std::size_t size, float value) {
  const Binary b = decompose(value);
  if (!b.finite) return writeNonFinite(out, size, b);
  if (b.m == 0) return copyText(out, size, "0", 1);
  const Scaled s = scaleFloat(b);
  const Rounded r7 = roundScaled(s, 9, 7);
  if (readsBack(b, s, r7)) return writeRounded(out, size, b.negative, r7, 7);
  return writeRounded(out, size, b.negative, roundScaled(s, 9, 9), 9);
}

std::size_t NumberText::writeInt(char* out, std::size_t size, std::int32_t value) {
  if (value >= 0) return writeUInt(out, size, static_cast<std::uint32_t>(value));
  const std::uint32_t magnitude = 0u - static_cast<std::uint32_t>(value);
  const int length = decimalLength(magnitude);
  if (static_cast<std::size_t>(length) + 1 > size) return 0;
  out[0] = '-';
  writeDigitsBackward(out + 1 + length, magnitude, length);
  return static_cast<std::size_t>(length) + 1;
}

std::size_t NumberText::writeUInt(char* out, std::size_t size, std::uint32_t value) {
  const int length = decimalLength(value);
  if (static_cast<std::size_t>(length) > size) return 0;
  writeDigitsBackward(out + length, value, length);
  return static_cast<std::size_t>(length);
}

std::size_t NumberText::writeLong(char* out, std::size_t size, std::int64_t value) {
  const bool negative = value < 0;
  const std::uint64_t magnitude = negative ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const int length = decimalLength(magnitude);
  const std::size_t total = static_cast<std::size_t>(length) + (negative ? 1u : 0u);
  if (total > size) return 0;
  if (negative) out[0] = '-';
  writeDigitsBackward(out + total, magnitude, length);
  return total;
}

std::size_t NumberText::writeFixed(char* out, std::size_t size, float value, int decimals) {
  const int places = decimals < 0 ? 0 : (decimals > 9 ? 9 : decimals);
  char local[kRotationComponentMax + 8];
  const std::size_t length = writeFixedComponent(local, sizeof local, value, places);
  return copyText(out, size, local, length);
}

std::size_t NumberText::writeVector(char* out, std::size_t size, float x, float y, float z) {
  const float components[3] = {x, y, z};
  return writeTuple(out, size, components, 2, kVectorComponentMax);
}

std::size_t NumberText::writeRotation(char* out, std::size_t size, float x, float y, float z, float w) {
  const float components[4] = {x, y, z, w};
  return writeTuple(out, size, components, 5, kRotationComponentMax);
}

std::size_t NumberText::writeScientific(char* out, std::size_t size, double value) {
  const Binary b = decompose(value);
  if (!b.finite) return writeNonFinite(out, size, b);
  Rounded r;
  if (b.m != 0) r = roundDouble(b, 17);
  const bool negative = b.negative && b.m != 0;
  const std::size_t total = (negative ? 1u : 0u) + 18u + static_cast<std::size_t>(exponentLength(r.exponent, 3));
  if (total > size) return 0;
  char* p = out;
  if (negative) *p++ = '-';
  char digits[17];
  writeDigitsBackward(digits + 17, r.n, 17);
  *p++ = digits[0];
  *p++ = '.';
  std::memcpy(p, digits + 1, 16);
  writeExponent(p + 16, r.exponent, 3);
  return total;
}

}  // namespace Robot
