#include "tracking/ScenesManager.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/Time.h"
#include "platform/HXR_EnterpriseCamera.h"
#include "platform/HXR_EnterpriseDevice.h"
#include "platform/HXR_InputEvents.h"
#include "platform/HXR_Manager.h"
#include "tracking/CollectSetting.h"
#include "tracking/TrackingData.h"

namespace {

const char* boolText(bool value) { return value ? "True" : "False"; }

// floor of a non-negative float as a whole number; far beyond any real duration the value is held
// at the largest one, so that the conversion stays defined.
long long wholePart(float value) {
  constexpr float kLargest = 9.0e15f;
  if (!(value > 0.0f)) return 0;
  return static_cast<long long>(std::floor(value < kLargest ? value : kLargest));
}

}  // namespace

void ScenesManager::describe(engine::OperationTable<ScenesManager>& ops) {
  ops.add("ClearMemory", &ScenesManager::ClearMemory).add("StartBodyTracking", &ScenesManager::StartBodyTracking);
}

std::string ScenesManager::SecondsToHMS(float totalSeconds) {
  // Not (t > 0) also catches a value that is not a number.
  const float t = totalSeconds > 0.0f ? totalSeconds : 0.0f;
  const long long hours = wholePart(t / 3600.0f);
  const long long minutes = wholePart(std::fmod(t, 3600.0f) / 60.0f);
  const long long seconds = wholePart(std::fmod(t, 60.0f));
  return fmt::format("{:02d}:{:02d}:{:02d}", hours, minutes, seconds);
}

void ScenesManager::onCreated() {
  Ins = this;
  engine::Time::setTargetFrameRate(kTargetFrameRate);
  engine::Time::setFixedStep(static_cast<double>(kFixedStep));
  engine::Time::setLargestDelta(static_cast<double>(kLargestDelta));
  startRoutine(CheckMemory());
  HXR_Manager::EnableVideoSeeThrough = true;
  HXR_Enterprise::InitEnterpriseService(false);
  // The answer may come after this component is gone: the callback keeps its own copy of the tag.
  HXR_Enterprise::BindEnterpriseService([tagText = tag](bool success) {
    engine::Log::info(fmt::format("{0}  Bind enterprise service success={1}", tagText, boolText(success)));
  });
}

void ScenesManager::onStart() {
  if (CollectSetting::Ins)
    CollectSetting::Ins->SN =
        CollectSetting::SafeSerial(HXR_Enterprise::StateGetDeviceInfo(HXR_Enterprise::DeviceInfo::EQUIPMENT_SN, 0));
  HXR_Enterprise::PropertySetScreenOffDelay(HXR_Enterprise::ScreenOffDelay::NEVER, [](int) {});
  HXR_Enterprise::PropertySetSleepDelay(HXR_Enterprise::SleepDelay::NEVER);
  startRoutine(OpenCameraDelayed());
  inputDeviceListener_ = HXR_InputEvents::InputDeviceChanged.addListener([](hxr::ActiveInputDevice) {});
  inputDeviceSubscribed_ = true;
  trackingStarted_ = true;
  Robot::TrackingData::Init();
}

void ScenesManager::onDestroyed() {
  if (inputDeviceSubscribed_) HXR_InputEvents::InputDeviceChanged.removeListener(inputDeviceListener_);
  inputDeviceSubscribed_ = false;
  // Only what this component started is ended: a bootstrap destroyed before its first frame never
  // subscribed the tracker events.
  if (trackingStarted_) Robot::TrackingData::Cleanup();
  trackingStarted_ = false;
  if (Ins == this) Ins = nullptr;
}

engine::Routine ScenesManager::OpenCameraDelayed() {
  co_await engine::waitSeconds(static_cast<double>(kCameraOpenDelay));
  HXR_Enterprise::ConfigureEx({{"output-camera-raw-data", "1"}});
  const CameraSettings options{{"enable-mctf", "1"}, {"enable-eis", "0"}, {"enable-mfnr", "1"}};
  // Answered on the camera service's thread; the log is thread-safe.
  HXR_Enterprise::OpenCameraAsyncEx(
      [tagText = tag](bool result) {
        engine::Log::info(fmt::format("{0}  OpenCameraAsync ret=  {1}", tagText, boolText(result)));
      },
      &options);
  co_await engine::waitSeconds(static_cast<double>(kCameraOpenDelay));
}

engine::Routine ScenesManager::CheckMemory() {
  // Ends for good once it finds the component disabled; enabling it again does not restart it.
  while (enabled()) {
    co_await engine::waitSeconds(kMemoryCheckInterval);
    if (engine::Memory::heapBytes() > kMemoryLimitBytes) CleanUp();
  }
}

void ScenesManager::ClearMemory() { CleanUp(); }

void ScenesManager::CleanUp() {
  // Releasing what nothing references completes within the call here, so there is nothing to wait
  // for frame by frame before the heap is reclaimed.
  engine::Memory::releaseUnused();
  engine::Memory::collect();
}

void ScenesManager::StartBodyTracking() {}
