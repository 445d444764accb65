#pragma once
// What is known of a device when it is added (its interface, product, maker, ...), and the matcher
// a layout uses to claim added devices by their description.
#include <optional>
#include <regex>
#include <string>

namespace engine {

struct InputDeviceDescription {
  std::string interfaceName{};
  std::string deviceClass{};
  std::string manufacturer{};
  std::string product{};
  std::string serial{};
  std::string version{};
  std::string capabilities{};

  bool operator==(const InputDeviceDescription&) const = default;
  bool empty() const { return *this == InputDeviceDescription{}; }
};

class InputDeviceMatcher {
 public:
  // Accepts descriptions whose interface name contains a match of `pattern` (a regular
  // expression, case-insensitive).
  static InputDeviceMatcher withInterface(const std::string& pattern) {
    InputDeviceMatcher m;
    m.interfacePattern_ = pattern;
    m.interfaceRegex_ = std::regex(pattern, std::regex::ECMAScript | std::regex::icase);
    return m;
  }
  InputDeviceMatcher& withProduct(const std::string& pattern) {
    productPattern_ = pattern;
    productRegex_ = std::regex(pattern, std::regex::ECMAScript | std::regex::icase);
    return *this;
  }

  // How many of the matcher's conditions the description meets; 0 when any fails.
  int score(const InputDeviceDescription& d) const {
    int met = 0;
    if (interfaceRegex_) {
      if (!std::regex_search(d.interfaceName, *interfaceRegex_)) return 0;
      ++met;
    }
    if (productRegex_) {
      if (!std::regex_search(d.product, *productRegex_)) return 0;
      ++met;
    }
    return met;
  }
  const std::string& interfacePattern() const { return interfacePattern_; }

 private:
  std::string interfacePattern_;
  std::string productPattern_;
  std::optional<std::regex> interfaceRegex_;
  std::optional<std::regex> productRegex_;
};

}  // namespace engine
