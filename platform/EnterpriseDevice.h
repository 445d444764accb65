#pragma once
// What stands behind the enterprise service's device calls on this machine: a serial number that is
// a setting, and the screen-off and sleep delays last set, kept for tests to read. Thread-safe.
#include <optional>
#include <string>

#include "platform/HXR_EnterpriseDevice.h"

class EnterpriseDevice {
 public:
  static constexpr const char* kDefaultSerial = "HXRSIM0000001";

  static std::string serial();
  // What StateGetDeviceInfo(EQUIPMENT_SN) returns from now on (any text, also an empty one).
  static void setSerial(std::string serial);
  static std::optional<HXR_Enterprise::ScreenOffDelay> screenOffDelay();
  static std::optional<HXR_Enterprise::SleepDelay> sleepDelay();
  static void recordScreenOffDelay(HXR_Enterprise::ScreenOffDelay delay);
  static void recordSleepDelay(HXR_Enterprise::SleepDelay delay);
  // The default serial and no delays set.
  static void reset();
};
