// The timed capture: it ends by itself once its duration of game time has passed, or when stopped,
// keeps its sound in memory only, and refuses to start without the microphone permission.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Time.h"
#include "platform/AudioPlayer.h"
#include "platform/Microphone.h"
#include "platform/RuntimePermissions.h"
#include "tests/support/EngineFixture.h"
#include "tracking/HeadsetAudioRecorder2.h"

namespace {

namespace fs = std::filesystem;

class HeadsetAudioRecorder2Test : public testing_support::EngineFixture {
 protected:
  // 1/16 s frames, exact in binary, so that elapsed game time reaches whole seconds exactly.
  static constexpr double kStep = 1.0 / 16.0;

  void SetUp() override {
    EngineFixture::SetUp();
    Microphone::reset();
    RuntimePermissions::reset();
  }
  void TearDown() override {
    EngineFixture::TearDown();
    Microphone::reset();
    RuntimePermissions::reset();
  }

  // The component as the scene has it, after its first frame.
  void build() {
    recorder = &scene().create("AudioRecorder2").addComponent<HeadsetAudioRecorder2>();
    frames(1, kStep);
  }

  bool capturing() const { return Microphone::IsRecording(recorder->microphoneDevice); }
  int samplesCaptured() const { return Microphone::GetPosition(recorder->microphoneDevice); }

  // Every file below the test's folders: the capture writes none.
  std::vector<fs::path> filesWritten() const {
    std::vector<fs::path> found;
    for (const char* folder : {"sdcard", "data"}) {
      std::error_code ec;
      const fs::path root = temp_.path() / folder;
      if (!fs::exists(root, ec)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) found.push_back(entry.path());
    }
    return found;
  }

  HeadsetAudioRecorder2* recorder = nullptr;
};

TEST_F(HeadsetAudioRecorder2Test, BeforeItsFirstFrameItTakesTheFirstMicrophoneAndASilentPlayer) {
  Microphone::setDevices({"Headset mic", "Array mic"});
  build();
  EXPECT_EQ(HeadsetAudioRecorder2::Ins, recorder);
  EXPECT_EQ(recorder->microphoneDevice, "Headset mic");
  ASSERT_TRUE(recorder->audioSource);
  EXPECT_EQ(recorder->audioSource.get(), recorder->object().getComponent<AudioPlayer>());
  EXPECT_FALSE(recorder->audioSource->playOnAwake);
  EXPECT_FALSE(recorder->isRecording);
  EXPECT_TRUE(RuntimePermissions::requests().empty()) << "granted already: nothing is asked";
  EXPECT_FALSE(loggedContains("Requesting microphone permission"));
}

TEST_F(HeadsetAudioRecorder2Test, ACaptureEndsByItselfOnceItsDurationOfGameTimeHasPassed) {
  build();
  recorder->currentDuration = 2.0f;
  recorder->StartRecording();
  ASSERT_TRUE(recorder->isRecording);
  ASSERT_TRUE(recorder->recordedClip);
  // A non-looping clip as long as the largest duration, in whole seconds.
  EXPECT_EQ(recorder->recordedClip->frequency(), 44100);
  EXPECT_EQ(recorder->recordedClip->samples(), 600 * 44100);
  EXPECT_EQ(recorder->recordingStartTime, static_cast<float>(engine::Time::gameTime()));
  EXPECT_TRUE(capturing());

  frames(31, kStep);  // 1.9375 s
  EXPECT_TRUE(recorder->isRecording);
  EXPECT_TRUE(capturing());
  EXPECT_GT(recorder->actualRecordedDuration, 1.8f);
  EXPECT_LT(recorder->actualRecordedDuration, 2.0f);

  // The timer looks every 0.1 s: the capture ends at the first look at or after 2 s.
  frames(4, kStep);
  EXPECT_FALSE(recorder->isRecording);
  EXPECT_FALSE(capturing());
  EXPECT_GE(recorder->actualRecordedDuration, 2.0f);
  EXPECT_LT(recorder->actualRecordedDuration, 2.2f);
  ASSERT_TRUE(recorder->recordedClip) << "the sound stays in memory";

  // Each look logs the elapsed seconds: on 1/16 s frames a 0.1 s wait ends after 0.125 s, so the
  // looks fall at 0, 0.125, ... 2; once the capture has ended there are no more of them.
  const auto looks = loggedTexts(engine::LogType::Info);
  ASSERT_EQ(looks.size(), 17u);
  EXPECT_EQ(looks.front(), "0");
  EXPECT_EQ(looks[1], "0.125");
  EXPECT_EQ(looks.back(), "2");
  frames(32, kStep);
  EXPECT_EQ(loggedTexts(engine::LogType::Info).size(), looks.size());
  EXPECT_TRUE(filesWritten().empty());
}

TEST_F(HeadsetAudioRecorder2Test, TheDefaultDurationIsTenMinutesOfGameTimeNotOfRealTime) {
  build();
  EXPECT_EQ(recorder->currentDuration, 600.0f);
  engine::Time::setTimeScale(2.0);
  recorder->StartRecording();
  frames(299 * 16, kStep);  // 299 s of real time, 598 s of game time
  EXPECT_TRUE(recorder->isRecording);
  frames(2 * 16, kStep);
  EXPECT_FALSE(recorder->isRecording);
  EXPECT_FALSE(capturing());
  EXPECT_GE(recorder->actualRecordedDuration, 600.0f);
}

TEST_F(HeadsetAudioRecorder2Test, StopEndsTheCaptureAndItsTimerAndAStartWhileRecordingChangesNothing) {
  build();
  recorder->currentDuration = 5.0f;
  recorder->StartRecording();
  frames(16, kStep);
  const auto clip = recorder->recordedClip;
  const float started = recorder->recordingStartTime;

  recorder->StartRecording();  // ignored: the same capture goes on
  EXPECT_EQ(recorder->recordedClip, clip);
  EXPECT_EQ(recorder->recordingStartTime, started);
  frames(16, kStep);
  EXPECT_GT(recorder->actualRecordedDuration, 1.8f) << "the timer was not restarted";

  recorder->StopRecording();
  EXPECT_FALSE(recorder->isRecording);
  EXPECT_FALSE(capturing());
  const float length = recorder->actualRecordedDuration;
  const auto looks = loggedTexts(engine::LogType::Info).size();
  frames(10 * 16, kStep);
  EXPECT_EQ(recorder->actualRecordedDuration, length);
  EXPECT_EQ(loggedTexts(engine::LogType::Info).size(), looks);
  EXPECT_NO_THROW(recorder->StopRecording());  // a second stop does nothing

  // A new start replaces the kept sound with a fresh capture and a fresh timer.
  recorder->StartRecording();
  ASSERT_TRUE(recorder->recordedClip);
  EXPECT_NE(recorder->recordedClip, clip);
  EXPECT_EQ(recorder->actualRecordedDuration, 0.0f);
  frames(3 * 16, kStep);
  EXPECT_TRUE(recorder->isRecording);
  EXPECT_LT(recorder->actualRecordedDuration, 3.1f);
  frames(3 * 16, kStep);
  EXPECT_FALSE(recorder->isRecording) << "the new timer ends it after its 5 s";

  // A start right after a stop: the stopped capture's timer must not end the new one early.
  recorder->StartRecording();
  frames(2 * 16, kStep);
  recorder->StopRecording();
  recorder->StartRecording();
  frames(4 * 16, kStep);
  EXPECT_TRUE(recorder->isRecording);
  frames(2 * 16, kStep);
  EXPECT_FALSE(recorder->isRecording);
  EXPECT_TRUE(filesWritten().empty());
}

TEST_F(HeadsetAudioRecorder2Test, WithoutThePermissionItAsksForItAndRefusesToStart) {
  RuntimePermissions::setGranted(RuntimePermissions::RECORD_AUDIO, false);
  build();
  EXPECT_EQ(RuntimePermissions::requests(), std::vector<std::string>{RuntimePermissions::RECORD_AUDIO});
  EXPECT_TRUE(loggedContains("Requesting microphone permission", engine::LogType::Error));

  recorder->StartRecording();
  EXPECT_FALSE(recorder->isRecording);
  EXPECT_FALSE(recorder->recordedClip);
  EXPECT_FALSE(capturing());
  EXPECT_TRUE(loggedContains("Microphone permission not granted", engine::LogType::Error));

  // Granted later, the next start captures.
  RuntimePermissions::setGranted(RuntimePermissions::RECORD_AUDIO, true);
  recorder->StartRecording();
  EXPECT_TRUE(recorder->isRecording);
  EXPECT_TRUE(capturing());
}

TEST_F(HeadsetAudioRecorder2Test, WithoutAMicrophoneItSaysSoAndKeepsNoDevice) {
  Microphone::setDevices({});
  build();
  EXPECT_TRUE(loggedContains("No microphone detected", engine::LogType::Error));
  EXPECT_EQ(recorder->microphoneDevice, "");
  ASSERT_TRUE(recorder->audioSource) << "the player is added before the device is looked for";
}

TEST_F(HeadsetAudioRecorder2Test, DestroyedWhileRecordingItEndsTheCaptureAndWritesNothing) {
  build();
  recorder->StartRecording();
  frames(16, kStep);
  ASSERT_TRUE(capturing());
  const std::string device = recorder->microphoneDevice;
  scene().destroy(recorder->object());
  frames(1, kStep);
  EXPECT_FALSE(Microphone::IsRecording(device));
  EXPECT_EQ(HeadsetAudioRecorder2::Ins, nullptr);
  EXPECT_TRUE(filesWritten().empty());
}

TEST_F(HeadsetAudioRecorder2Test, ItsOperationsStartAndStopTheCapture) {
  build();
  std::vector<std::string> none;
  engine::Operations::instance().call(*recorder, "StartRecording", none);
  EXPECT_TRUE(recorder->isRecording);
  engine::Operations::instance().call(*recorder, "StopRecording", none);
  EXPECT_FALSE(recorder->isRecording);
  EXPECT_FALSE(capturing());
}

}  // namespace
