#include "storage/ServerAddress.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <string>

namespace {

constexpr std::size_t kLongestName = 253;
constexpr std::size_t kLongestLabel = 63;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

template <class F>
bool eachLabel(std::string_view text, F f) {
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    if (!f(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start))) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

bool ServerAddress::isIPv4(std::string_view text) {
  int parts = 0;
  const bool ok = eachLabel(text, [&](std::string_view part) {
    ++parts;
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), isDigit)) return false;
    if (part.size() > 1 && part[0] == '0') return false;  // no octal-looking octets
    int value = 0;
    for (char c : part) value = value * 10 + (c - '0');
    return value <= 255;
  });
  return ok && parts == 4;
}

bool ServerAddress::isBareHost(std::string_view text) {
  if (text.empty() || text.size() > kLongestName) return false;
  if (isIPv4(text)) return true;
  bool allNumeric = true;
  const bool labelsOk = eachLabel(text, [&](std::string_view label) {
    if (label.empty() || label.size() > kLongestLabel) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    if (!std::all_of(label.begin(), label.end(), [](char c) { return isAlnum(c) || c == '-'; })) return false;
    if (!std::all_of(label.begin(), label.end(), isDigit)) allNumeric = false;
    return true;
  });
  // Digits and dots that are not a full IPv4 address ("127.1", "1.2.3.4.5") would be read by the
  // resolver as some other address; so would hexadecimal and octal forms ("0x7f.0.0.1",
  // "0x7f000001"), which pass as names: whatever the system's own parser takes for an address is
  // an address, and only the plain dotted form above is one.
  if (!labelsOk || allNumeric) return false;
  in_addr parsed{};
  return inet_aton(std::string(text).c_str(), &parsed) == 0;
}

std::optional<int> ServerAddress::portOf(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) return std::nullopt;
  return value;
}
