#pragma once
// The application's own scene (tests/app/AppSceneFixture.h) with frames of 1/64 s and the waits a
// recording test needs: the camera delivering, the video and audio files finished.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/CameraBackend.h"
#include "platform/SimulatedCamera.h"
#include "tests/app/AppSceneFixture.h"
#include "tracking/EnterpriseAPI_RGB.h"
#include "tracking/HeadsetAudioRecorder.h"

namespace record_testing {

// Frames of 1/64 s: exact in binary.
constexpr double kFrame = 1.0 / 64;

class RecordSceneFixture : public testing_support::AppSceneFixture {
 protected:
  void SetUp() override {
    AppSceneFixture::SetUp();
    frameDelta = kFrame;
  }

  // Until the camera delivers frames and the adapter has read its parameters.
  void waitForCamera() {
    frames(8);
    auto* service = dynamic_cast<SimulatedCamera*>(&CameraBackend::current());
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(service->waitForOpens(std::chrono::seconds(10)));
    frames(32);
    ASSERT_TRUE(service->isDelivering());
  }

  // The video writer finishes its file on its own thread after the recording's stop.
  void waitUntilVideoSaved() {
    const auto writer = EnterpriseAPI_RGB::Ins ? EnterpriseAPI_RGB::Ins->videoWriter() : nullptr;
    ASSERT_NE(writer, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (writer->isRecording() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(writer->isRecording());
  }

  // The audio's WAV is written on its own thread after the StopAndSave press.
  void waitUntilAudioSaved() {
    ASSERT_NE(HeadsetAudioRecorder::Ins, nullptr);
    HeadsetAudioRecorder::Ins->WaitForSaves();
  }

  // Frames in about real time, so that the camera service delivers video frames meanwhile.
  void framesInRealTime(int n) {
    for (int i = 0; i < n; ++i) {
      engine_->step(kFrame);
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int>(kFrame * 1e6)));
    }
  }
};

}  // namespace record_testing
