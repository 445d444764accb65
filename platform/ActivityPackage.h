#pragma once
// The current activity's package name (getPackageName), which requests to platform services carry.
#include <string>

#include "platform/AndroidActivity.h"

class ActivityPackage {
 public:
  static constexpr const char* kPackageName = "com.velmora.client";
  static std::string getPackageName(const AndroidActivity& /*activity*/) { return kPackageName; }
};
