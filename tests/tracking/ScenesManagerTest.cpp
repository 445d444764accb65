// The bootstrap: frame timing, the enterprise service and its logs, the serial number, the screen
// delays, the second camera open 0.1 s after start, the tracker event subscription and the
// periodic memory check.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/Memory.h"
#include "engine/Time.h"
#include "platform/CameraBackend.h"
#include "platform/EnterpriseDevice.h"
#include "platform/HXR_InputEvents.h"
#include "platform/HXR_Manager.h"
#include "platform/HXR_MotionTracking.h"
#include "platform/SimulatedCamera.h"
#include "tests/support/EngineFixture.h"
#include "tracking/CollectSetting.h"
#include "tracking/ScenesManager.h"
#include "tracking/TrackingData.h"

using namespace testing_support;

namespace {

class ScenesManagerTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Robot::TrackingData::ResetSharedState();
    EnterpriseDevice::reset();
    HXR_Manager::EnableVideoSeeThrough = false;
    previous_ = CameraBackend::install(&cameraService);
  }

  void TearDown() override {
    EngineFixture::TearDown();
    CameraBackend::install(previous_);
    EnterpriseDevice::reset();
    Robot::TrackingData::ResetSharedState();
  }

  void build() {
    session = &scene().create("Collect").addComponent<CollectSetting>();
    bootstrap = &scene().create("ScenesManager").addComponent<ScenesManager>();
  }

  // The open's answer is logged on the camera service's thread.
  bool waitForLog(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!loggedContains(text, engine::LogType::Info)) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  bool called(const std::string& call) {
    const auto calls = cameraService.calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }

  SimulatedCamera cameraService;
  CollectSetting* session = nullptr;
  ScenesManager* bootstrap = nullptr;

 private:
  CameraBackend* previous_ = nullptr;
};

// The camera service answers an open on its own thread.
class ScenesManagerThreaded : public ScenesManagerTest {};

TEST_F(ScenesManagerTest, CreationFixesTheFrameTimingAndBindsTheService) {
  build();
  EXPECT_EQ(engine::Time::targetFrameRate(), 60);
  EXPECT_EQ(engine::Time::fixedStep(), static_cast<double>(0.016666668f));
  EXPECT_EQ(engine::Time::largestDelta(), static_cast<double>(0.033333335f));
  EXPECT_TRUE(HXR_Manager::EnableVideoSeeThrough);
  EXPECT_TRUE(called("InitEnterpriseService False"));

  // A frame longer than the largest delta counts that much game time.
  const double before = engine::Time::gameTime();
  frames(1, 0.25);
  EXPECT_NEAR(engine::Time::gameTime() - before, static_cast<double>(0.033333335f), 1e-12);
  EXPECT_TRUE(loggedContains("ScenesManager  Bind enterprise service success=True", engine::LogType::Info));
}

TEST_F(ScenesManagerTest, BeforeTheFirstFrameItStoresTheSerialKeepsTheScreenOnAndSubscribesTheTrackerEvents) {
  EnterpriseDevice::setSerial("PA7X10MGH2050");
  build();
  EXPECT_FALSE(EnterpriseDevice::screenOffDelay().has_value());
  frames(1);
  EXPECT_EQ(session->SN, "PA7X10MGH2050");
  EXPECT_EQ(EnterpriseDevice::screenOffDelay(), HXR_Enterprise::ScreenOffDelay::NEVER);
  EXPECT_EQ(EnterpriseDevice::sleepDelay(), HXR_Enterprise::SleepDelay::NEVER);
  EXPECT_EQ(HXR_InputEvents::InputDeviceChanged.listenerCount(), 1u);
  EXPECT_EQ(HXR_MotionTracking::MotionTrackerConnectionAction.listenerCount(), 1u);
  EXPECT_EQ(HXR_MotionTracking::RequestMotionTrackerCompleteAction.listenerCount(), 1u);
  HXR_InputEvents::InputDeviceChanged.invoke(hxr::ActiveInputDevice::HandTrackingActive);

  scene().destroy(bootstrap->object());
  frames(1);
  EXPECT_EQ(HXR_InputEvents::InputDeviceChanged.listenerCount(), 0u);
  EXPECT_EQ(HXR_MotionTracking::MotionTrackerConnectionAction.listenerCount(), 0u);
  EXPECT_TRUE(loggedContains("[TrackingData] Event subscriptions cleaned up", engine::LogType::Info));
}

TEST_F(ScenesManagerThreaded, TheCameraIsOpenedAgainATenthOfASecondAfterStart) {
  // Frames of 1/64 s, exact in binary: the routine starts in the first one and is due once 0.1 s
  // of game time has passed, at the eighth.
  constexpr double kStep = 1.0 / 64;
  build();
  frames(1, kStep);
  cameraService.clearCalls();
  frames(6, kStep);
  EXPECT_TRUE(cameraService.calls().empty());
  frames(1, kStep);
  EXPECT_EQ(cameraService.calls(), (std::vector<std::string>{"ConfigureEx output-camera-raw-data=1",
                                                             "OpenCameraAsyncEx enable-mctf=1,enable-eis=0,enable-mfnr=1"}));
  EXPECT_TRUE(waitForLog("ScenesManager  OpenCameraAsync ret=  True"));
  frames(20, kStep);
  EXPECT_EQ(cameraService.callCount("OpenCameraAsyncEx"), 1) << "the routine opens once";
}

TEST_F(ScenesManagerThreaded, WithTheServiceUnavailableBothCallbacksLogFalseAndTheAppRuns) {
  cameraService.setBindResult(false);
  cameraService.setOpenResult(false);
  EnterpriseDevice::setSerial("");
  build();
  frames(10);
  EXPECT_TRUE(loggedContains("ScenesManager  Bind enterprise service success=False", engine::LogType::Info));
  EXPECT_TRUE(waitForLog("ScenesManager  OpenCameraAsync ret=  False"));
  // No serial makes no folder name: the session carries the stand-in.
  EXPECT_EQ(session->SN, CollectSetting::kUnknownSerial);
}

TEST_F(ScenesManagerTest, MemoryIsCheckedEvery300SecondsUntilTheComponentIsFoundDisabled) {
  build();
  frames(1);
  const int start = engine::Memory::collectionCount();
  bootstrap->ClearMemory();
  EXPECT_EQ(engine::Memory::collectionCount(), start + 1) << "the control cleans up at once";

  // Far below the limit: the check runs and finds nothing to do.
  frames(9000, 1.0 / 30);
  EXPECT_EQ(engine::Memory::collectionCount(), start + 1);

  std::vector<char> ballast(static_cast<std::size_t>(ScenesManager::kMemoryLimitBytes) + (64 << 20), 1);
  if (engine::Memory::heapBytes() <= ScenesManager::kMemoryLimitBytes)
    GTEST_SKIP() << "the heap size does not show allocations in this build (a sanitizer's allocator)";
  frames(8990, 1.0 / 30);  // 299.67 s since the last check
  EXPECT_EQ(engine::Memory::collectionCount(), start + 1);
  frames(10, 1.0 / 30);
  EXPECT_EQ(engine::Memory::collectionCount(), start + 2);

  // Disabled during a wait: that wait's check still runs, then the routine ends for good.
  bootstrap->setEnabled(false);
  frames(9000, 1.0 / 30);
  EXPECT_EQ(engine::Memory::collectionCount(), start + 3);
  bootstrap->setEnabled(true);
  frames(18000, 1.0 / 30);
  EXPECT_EQ(engine::Memory::collectionCount(), start + 3);
  EXPECT_EQ(ballast.back(), 1);
}

}  // namespace
