#pragma once
// A slow, plain reference for the number texts, kept apart from the production code on purpose:
// the exact decimal expansion of a binary value comes from a base-10^9 big integer (the whole
// expansion is written out as digit characters), rounding and layout work on std::string, and
// the round-trip check reads the text back with strtof.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace numtext_reference {

// Only the leading digits of an expansion take part in rounding to at most 17 digits (the first
// dropped digit decides), so an expansion keeps 20 and notes whether anything nonzero follows.
constexpr std::size_t kKeptDigits = 20;

// value = 0 or digits[0].digits[1..] x 10^exponent, digits without leading or trailing zeros;
// exactTail is false when nonzero digits after the kept ones were left out.
struct Decimal {
  std::string digits;
  int exponent = 0;
  bool negative = false;
  bool exactTail = true;
};

// 5^1074 has 751 digits: 84 limbs.
constexpr std::size_t kMaxLimbs = 84;

// 2^q as big * 10^-point, big in base 10^9, least significant limb first.
struct PowerOfTwo {
  std::vector<std::uint32_t> limbs;
  int point = 0;
};

inline std::vector<std::uint32_t> multiplySmall(std::vector<std::uint32_t> limbs, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (auto& limb : limbs) {
    const std::uint64_t t = static_cast<std::uint64_t>(limb) * factor + carry;
    limb = static_cast<std::uint32_t>(t % 1000000000u);
    carry = t / 1000000000u;
  }
  while (carry != 0) {
    limbs.push_back(static_cast<std::uint32_t>(carry % 1000000000u));
    carry /= 1000000000u;
  }
  return limbs;
}

// Table of 2^q for q in [lowest, highest], built by repeated doubling and multiplying by five.
class PowersOfTwo {
 public:
  PowersOfTwo(int lowest, int highest) : lowest_(lowest), table_(static_cast<std::size_t>(highest - lowest + 1)) {
    std::vector<std::uint32_t> big{1};
    for (int q = 0; q <= highest; ++q) {
      if (q >= lowest) table_[static_cast<std::size_t>(q - lowest)] = PowerOfTwo{big, 0};
      big = multiplySmall(big, 2);
    }
    big = {5};
    for (int q = -1; q >= lowest; --q) {  // 2^q = 5^-q / 10^-q
      if (q <= highest) table_[static_cast<std::size_t>(q - lowest)] = PowerOfTwo{big, -q};
      big = multiplySmall(big, 5);
    }
    for (const auto& power : table_) {
      if (power.limbs.size() > kMaxLimbs) std::abort();
    }
  }
  const PowerOfTwo& operator[](int q) const { return table_[static_cast<std::size_t>(q - lowest_)]; }

 private:
  int lowest_;
  std::vector<PowerOfTwo> table_;
};

inline const PowersOfTwo& floatPowers() {
  static const PowersOfTwo table(-149, 104);
  return table;
}

inline const PowersOfTwo& doublePowers() {
  static const PowersOfTwo table(-1074, 971);
  return table;
}

// Decimal expansion of m * 2^q: exact, then cut to the kept digits.
inline Decimal expand(std::uint64_t m, int q, bool negative, const PowersOfTwo& powers) {
  Decimal d;
  d.negative = negative;
  if (m == 0) return d;
  const PowerOfTwo& p = powers[q];
  // big = m * 2^q * 10^point = limbs * (high * 10^9 + low), all in base 10^9.
  const std::uint64_t high = m / 1000000000u;
  const std::uint64_t low = m % 1000000000u;
  std::uint64_t acc[kMaxLimbs + 3];
  const std::size_t size = p.limbs.size() + 3;
  std::fill(acc, acc + size, 0);
  for (std::size_t i = 0; i < p.limbs.size(); ++i) {
    acc[i] += p.limbs[i] * low;
    acc[i + 1] += p.limbs[i] * high;
  }
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint64_t t = acc[i] + carry;
    acc[i] = t % 1000000000u;
    carry = t / 1000000000u;
  }
  // The leading limbs as digits, most significant first; below them only zero or not matters.
  std::size_t top = size - 1;
  while (acc[top] == 0) --top;
  const std::size_t leading = top >= 3 ? 4 : top + 1;
  char text[4 * 9];
  for (std::size_t i = 0; i < leading; ++i) {
    std::uint64_t rest = acc[top - i];
    for (int k = 8; k >= 0; --k) {
      text[i * 9 + static_cast<std::size_t>(k)] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
  }
  bool tail = false;
  for (std::size_t i = 0; i + leading <= top; ++i) tail = tail || acc[i] != 0;
  std::size_t first = 0;
  while (text[first] == '0') ++first;
  d.exponent = static_cast<int>(9 * top + 9 - first) - 1 - p.point;
  std::size_t last = std::min(leading * 9, first + kKeptDigits);
  for (std::size_t i = last; i < leading * 9; ++i) tail = tail || text[i] != '0';
  while (text[last - 1] == '0') --last;
  d.digits.assign(text + first, last - first);
  d.exactTail = !tail;
  return d;
}

inline Decimal expand(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  const std::uint64_t m = (bits & 0x7FFFFF) | (biased ? 0x800000u : 0u);
  return expand(m, (biased ? biased : 1) - 150, (bits >> 31) != 0, floatPowers());
}

inline Decimal expand(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t m = (bits & 0xFFFFFFFFFFFFFull) | (biased ? (1ull << 52) : 0u);
  return expand(m, (biased ? biased : 1) - 1075, (bits >> 63) != 0, doublePowers());
}

// Keeps `precision` significant digits; a first dropped digit of 5 or more rounds up.
inline Decimal roundDigits(Decimal d, int precision) {
  if (static_cast<int>(d.digits.size()) <= precision) return d;
  d.exactTail = false;
  const bool up = d.digits[static_cast<std::size_t>(precision)] >= '5';
  d.digits.resize(static_cast<std::size_t>(precision));
  if (up) {
    int i = precision - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') d.digits[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      d.exponent += 1;
    } else {
      d.digits[static_cast<std::size_t>(i)] += 1;
    }
  }
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
  return d;
}

inline std::string layout(const Decimal& d, int precision) {
  if (d.digits.empty()) return "0";
  std::string s;
  if (d.negative) s.push_back('-');
  const int e = d.exponent;
  const auto n = static_cast<int>(d.digits.size());
  if (e >= precision || e <= -5) {
    s.push_back(d.digits[0]);
    if (n > 1) {
      s.push_back('.');
      s.append(d.digits, 1);
    }
    s.push_back('E');
    s.push_back(e < 0 ? '-' : '+');
    const std::string exponent = std::to_string(e < 0 ? -e : e);
    if (exponent.size() < 2) s.push_back('0');
    s.append(exponent);
    return s;
  }
  if (e < 0) {
    s.append("0.");
    s.append(static_cast<std::size_t>(-e - 1), '0');
    s.append(d.digits);
    return s;
  }
  const auto integerDigits = static_cast<std::size_t>(e + 1);
  if (d.digits.size() <= integerDigits) {
    s.append(d.digits);
    s.append(integerDigits - d.digits.size(), '0');
  } else {
    s.append(d.digits, 0, integerDigits);
    s.push_back('.');
    s.append(d.digits, integerDigits);
  }
  return s;
}

inline std::string general(const Decimal& exact, int precision) { return layout(roundDigits(exact, precision), precision); }

inline std::string floatText(float value) { return general(expand(value), 7); }

inline bool readsBackAs(const std::string& text, float value) {
  const float back = std::strtof(text.c_str(), nullptr);
  return std::bit_cast<std::uint32_t>(back) == std::bit_cast<std::uint32_t>(value);
}

inline std::string roundTrip(const Decimal& exact, float value) {
  std::string seven = general(exact, 7);
  if (readsBackAs(seven, value)) return seven;
  return general(exact, 9);
}

inline std::string roundTrip(float value) { return roundTrip(expand(value), value); }

inline std::string doubleText(const Decimal& exact) {
  std::string s = general(exact, 15);
  if (s.find('.') == std::string::npos && s.find('E') == std::string::npos) s.append(".0");
  return s;
}

// Fixed point with `decimals` decimals, from the 7-digit rounding, a 5 in the first dropped
// digit rounding away from zero, no sign on zero.
inline std::string fixed(float value, int decimals) {
  const Decimal d = roundDigits(expand(value), 7);
  const int top = d.exponent > 0 ? d.exponent : 0;
  auto digitAt = [&](int place) {  // digit of the decimal place 10^place
    const int index = d.exponent - place;
    if (d.digits.empty() || index < 0 || index >= static_cast<int>(d.digits.size())) return '0';
    return d.digits[static_cast<std::size_t>(index)];
  };
  std::string kept;
  for (int place = top; place >= -decimals; --place) kept += digitAt(place);
  if (digitAt(-decimals - 1) >= '5') {
    int i = static_cast<int>(kept.size()) - 1;
    while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) kept.insert(kept.begin(), '1');
    else kept[static_cast<std::size_t>(i)] += 1;
  }
  const bool zero = kept.find_first_not_of('0') == std::string::npos;
  const std::size_t integerDigits = kept.size() - static_cast<std::size_t>(decimals);
  std::size_t firstDigit = 0;
  while (firstDigit + 1 < integerDigits && kept[firstDigit] == '0') ++firstDigit;
  std::string s;
  if (d.negative && !zero) s.push_back('-');
  s.append(kept, firstDigit, integerDigits - firstDigit);
  if (decimals > 0) {
    s.push_back('.');
    s.append(kept, integerDigits);
  }
  return s;
}

inline std::string scientific(const Decimal& exact) {
  const Decimal d = roundDigits(exact, 17);
  if (d.digits.empty()) return "0.0000000000000000E+000";
  std::string s;
  if (d.negative) s.push_back('-');
  s.push_back(d.digits[0]);
  s.push_back('.');
  s.append(d.digits, 1);
  s.append(17 - d.digits.size(), '0');
  s.push_back('E');
  s.push_back(d.exponent < 0 ? '-' : '+');
  const std::string exponent = std::to_string(d.exponent < 0 ? -d.exponent : d.exponent);
  s.append(exponent.size() < 3 ? 3 - exponent.size() : 0, '0');
  s.append(exponent);
  return s;
}

}  // namespace numtext_reference
