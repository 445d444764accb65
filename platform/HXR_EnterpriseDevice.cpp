#include "platform/HXR_EnterpriseDevice.h"

#include "engine/MainThread.h"
#include "platform/EnterpriseDevice.h"

namespace HXR_Enterprise {

std::string StateGetDeviceInfo(DeviceInfo type, int /*ext*/) {
  return type == DeviceInfo::EQUIPMENT_SN ? EnterpriseDevice::serial() : std::string();
}

void PropertySetScreenOffDelay(ScreenOffDelay delay, std::function<void(int)> callback) {
  EnterpriseDevice::recordScreenOffDelay(delay);
  // The service answers later, on the main thread, as the binding does.
  if (callback) engine::postToMainThread([callback = std::move(callback)] { callback(0); });
}

void PropertySetSleepDelay(SleepDelay delay) { EnterpriseDevice::recordSleepDelay(delay); }

}  // namespace HXR_Enterprise
