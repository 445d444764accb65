#pragma once
// What the build says about the application: its version name (the text the headset shows as the
// application's version), which recordings carry in their header.
#include <string_view>

class ApplicationInfo {
 public:
  static constexpr std::string_view kVersionName = "1.0.0";
  static constexpr std::string_view version() { return kVersionName; }
};
