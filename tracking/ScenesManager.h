#pragma once
// Prepares the application when the scene loads: fixes the frame timing (60 frames per second, a
// fixed step of 1/60 s, at most 1/30 s of game time per frame), keeps memory in check every 300 s,
// switches video see-through on, binds the enterprise service, reads the device serial number into
// the session panel, keeps the screen on, opens the colour camera once more shortly after start,
// and starts and ends motion-tracker discovery.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "engine/panels/Button.h"

class ScenesManager : public engine::Component {
  ENGINE_COMPONENT(ScenesManager)
 public:
  static inline ScenesManager* Ins = nullptr;

  static constexpr int kTargetFrameRate = 60;
  static constexpr float kFixedStep = 1.0f / 60.0f;     // 0.016666668
  static constexpr float kLargestDelta = 1.0f / 30.0f;  // 0.033333335
  static constexpr double kMemoryCheckInterval = 300.0;
  static constexpr std::int64_t kMemoryLimitBytes = 268435456;  // 256 MiB
  static constexpr float kCameraOpenDelay = 0.1f;

  // Prefixes the two enterprise-service logs (a scene setting).
  std::string tag = "ScenesManager";
  // Filled in the scene if at all; nothing here uses it.
  std::vector<engine::Ref<engine::Button>> NoClicking;

  ScenesManager() = default;
  ScenesManager(const ScenesManager&) = delete;
  ScenesManager& operator=(const ScenesManager&) = delete;

  static void describe(engine::OperationTable<ScenesManager>& ops);

  // "HH:MM:SS" of a duration in seconds: at least two digits each, hours unbounded; 0 or below (and
  // a value that is not a number) is 0.
  static std::string SecondsToHMS(float totalSeconds);
  // The memory clean-up, once, now.
  void ClearMemory();
  void StartBodyTracking();

 protected:
  void onCreated() override;
  void onStart() override;
  void onDestroyed() override;

 private:
  engine::Routine CheckMemory();
  engine::Routine OpenCameraDelayed();
  void CleanUp();

  int inputDeviceListener_ = 0;
  bool inputDeviceSubscribed_ = false;
  bool trackingStarted_ = false;
};
