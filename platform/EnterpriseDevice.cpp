/*
 * Keeps the device settings in one process-wide record that the accessors reach through state()
 * and touch only under its mutex. Readers get copies, so a result stays valid after another thread
 * changes or resets the record.
 */
#include "platform/EnterpriseDevice.h"

#include <mutex>

namespace {

struct DeviceState {
  std::mutex mutex;
  std::string serial = EnterpriseDevice::kDefaultSerial;
  // Empty until a delay is recorded, and again after reset.
  std::optional<HXR_Enterprise::ScreenOffDelay> screenOff;
  std::optional<HXR_Enterprise::SleepDelay> sleep;
};

DeviceState& state() {
  // Built on first use, so a call during another file's static initialisation still finds a
  // constructed record.
  static DeviceState s;
  return s;
}

}  // namespace

std::string EnterpriseDevice::serial() {
  std::lock_guard lock(state().mutex);
  return state().serial;
}

void EnterpriseDevice::setSerial(std::string serial) {
  std::lock_guard lock(state().mutex);
  state().serial = std::move(serial);
}

std::optional<HXR_Enterprise::ScreenOffDelay> EnterpriseDevice::screenOffDelay() {
  std::lock_guard lock(state().mutex);
  return state().screenOff;
}

std::optional<HXR_Enterprise::SleepDelay> EnterpriseDevice::sleepDelay() {
  std::lock_guard lock(state().mutex);
  return state().sleep;
}

void EnterpriseDevice::recordScreenOffDelay(HXR_Enterprise::ScreenOffDelay delay) {
  std::lock_guard lock(state().mutex);
  state().screenOff = delay;
}

void EnterpriseDevice::recordSleepDelay(HXR_Enterprise::SleepDelay delay) {
  std::lock_guard lock(state().mutex);
  state().sleep = delay;
}

void EnterpriseDevice::reset() {
  std::lock_guard lock(state().mutex);
  state().serial = kDefaultSerial;
  state().screenOff.reset();
  state().sleep.reset();
}
