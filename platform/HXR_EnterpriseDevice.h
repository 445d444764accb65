#pragma once
// The device side of the vendor's enterprise service: device information (the serial number) and
// the screen-off and sleep delays. Like the other enterprise calls they sit in the HXR_Enterprise
// namespace; each forwards to the EnterpriseDevice stand-in.
#include <functional>
#include <string>

namespace HXR_Enterprise {

enum class DeviceInfo : int { EQUIPMENT_SN = 0 };
// Only the setting the application uses is listed.
enum class ScreenOffDelay : int { NEVER = -1 };
enum class SleepDelay : int { NEVER = -1 };

// The requested device information as text ("" when the service cannot tell).
std::string StateGetDeviceInfo(DeviceInfo type, int ext);
// The callback receives the service's result code (0: set).
void PropertySetScreenOffDelay(ScreenOffDelay delay, std::function<void(int)> callback);
void PropertySetSleepDelay(SleepDelay delay);

}  // namespace HXR_Enterprise
