// The session panel as the user drives it: the collect button's toggle with its one-frame panel
// switch, continue mode and its pending start, the clock, and the record button's 2 s guard.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/tracking/SessionFixture.h"
#include "engine/Time.h"
#include "tracking/ScenesManager.h"

using namespace testing_support;

namespace {

class CollectSettingTest : public SessionFixture {
 protected:
  // Frames of 1/60 s; 60 of them make the 1 s continue delay.
  static constexpr int kSecond = 60;
};

enum class Act { None, Press, PressRefused, StartRecord, StopRecord, StopRecordAndSave, Judge };

struct Step {
  Act act;
  int framesAfter;
  // Expected once the frames have run.
  bool collecting;
  bool continueMode;
  bool stopFaceShown;
  int opened;  // recordings opened so far
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

TEST_F(CollectSettingTest, SessionStatesFollowTheControlsFrameByFrame) {
  const Scenario scenarios[] = {
      {"press, press: start, then stop a few seconds later",
       {{Act::Press, 0, false, false, false, 1},  // opened, the panel switches a frame later
        {Act::None, 1, true, false, true, 1},
        {Act::None, 3 * kSecond, true, false, true, 1},
        {Act::Press, 0, false, false, false, 1},
        {Act::None, 2 * kSecond, false, false, false, 1}}},  // no start follows a plain stop
      {"a second press within the guard's 2 s is refused; after them it stops",
       {{Act::Press, 1, true, false, true, 1},
        {Act::None, kSecond, true, false, true, 1},
        {Act::PressRefused, 0, true, false, true, 1},
        {Act::None, kSecond, true, false, true, 1},
        {Act::Press, 0, false, false, false, 1}}},
      {"continue mode: every StopRecordAndSave starts the next recording 1 s later, StopRecord ends it",
       {{Act::StartRecord, 1, true, false, true, 1},
        {Act::StopRecordAndSave, kSecond - 1, false, true, false, 1},
        {Act::None, 1, false, true, false, 2},  // the stop check opened the next one
        {Act::None, 1, true, true, true, 2},
        {Act::StopRecordAndSave, kSecond, false, true, false, 3},
        {Act::None, 1, true, true, true, 3},
        {Act::StopRecord, 3 * kSecond, false, false, false, 3}}},
      {"StopRecord while a continue-mode start is pending cancels it",
       {{Act::StartRecord, 1, true, false, true, 1},
        {Act::StopRecordAndSave, kSecond / 2, false, true, false, 1},
        {Act::StopRecord, 3 * kSecond, false, false, false, 1}}},
      {"StopRecordAndSave soon after a StopRecord starts one recording, not two",
       {{Act::StartRecord, 1, true, false, true, 1},
        {Act::StopRecord, kSecond / 2, false, false, false, 1},
        {Act::StopRecordAndSave, kSecond + 1, true, true, true, 2},
        {Act::None, 3 * kSecond, true, true, true, 2}}},
      {"JudgeStartOrStop: nothing while continue mode is off, a start while it is on",
       {{Act::Judge, 2 * kSecond, false, false, false, 0},
        {Act::StartRecord, 1, true, false, true, 1},
        {Act::StopRecordAndSave, 10, false, true, false, 1},
        // In the second of the recording before: it opens in the next one.
        {Act::Judge, 1, false, true, false, 1},
        {Act::None, kSecond, true, true, true, 2},
        {Act::None, 3 * kSecond, true, true, true, 2}}},  // the pending check no longer fires
      {"a start spoken while recording opens another recording, in the next second: its names are its own",
       {{Act::StartRecord, 1, true, false, true, 1},
        {Act::StartRecord, 1, true, false, true, 1},
        {Act::None, kSecond, true, false, true, 2}}},
      {"a stop spoken while idle shows the start face and starts nothing",
       {{Act::StopRecord, 2 * kSecond, false, false, false, 0}}},
  };

  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    // Each scenario on a fresh engine and storage.
    TearDown();
    std::filesystem::remove_all(temp_ / "sdcard");
    SetUp();
    clearLog();
    build();
    int stepIndex = 0;
    for (const Step& step : scenario.steps) {
      SCOPED_TRACE("step " + std::to_string(stepIndex++));
      std::string why;
      switch (step.act) {
        case Act::None: break;
        case Act::Press: EXPECT_TRUE(collectButton->press(&why)) << why; break;
        case Act::PressRefused: EXPECT_FALSE(collectButton->press(&why)); break;
        case Act::StartRecord: session->StartRecord(); break;
        case Act::StopRecord: session->StopRecord(); break;
        case Act::StopRecordAndSave: session->StopRecordAndSave(); break;
        case Act::Judge: session->JudgeStartOrStop(); break;
      }
      frames(step.framesAfter);
      EXPECT_EQ(session->isCollecting, step.collecting);
      EXPECT_EQ(session->isContinueCollect, step.continueMode);
      EXPECT_EQ(stopFace->activeSelf(), step.stopFaceShown);
      EXPECT_EQ(startFace->activeSelf(), !step.stopFaceShown);
      EXPECT_EQ(recordingsOpened(), step.opened);
    }
  }
}

TEST_F(CollectSettingTest, StopsLogAndClearTheUploadFlagsButLeaveTheRecordingOpen) {
  build();
  session->StartRecord();
  frames(1);
  descriptor->isUploading_txt = true;
  descriptor->isUploading_mp4 = true;
  descriptor->isUploading_wav = true;
  session->StopRecord();
  EXPECT_FALSE(descriptor->isUploading_txt || descriptor->isUploading_mp4 || descriptor->isUploading_wav);
  EXPECT_EQ(loggedCount("Stop Record Data", engine::LogType::Error), 1);

  // Only the recorder's own stop closes the file: the ticks go on appending.
  const std::size_t before = lines(trackingFile()).size();
  frames(10);
  EXPECT_TRUE(recorder->isRecordingTracking());
  EXPECT_EQ(lines(trackingFile()).size(), before + 10);

  descriptor->isUploading_wav = true;
  session->StopRecordAndSave();
  EXPECT_FALSE(descriptor->isUploading_wav);
  EXPECT_EQ(loggedCount("Stop Record Data", engine::LogType::Error), 1) << "the continue-mode stop logs nothing";

  // The panel switch of the next start clears them as well.
  descriptor->isUploading_txt = true;
  frames(kSecond + 1);
  EXPECT_TRUE(session->isCollecting);
  EXPECT_FALSE(descriptor->isUploading_txt);
}

TEST_F(CollectSettingTest, TheClockCountsFromThePanelSwitchAndKeepsItsTextAfterAStop) {
  build();
  EXPECT_EQ(serialText->text(), serial);
  session->StartRecord();
  frames(1);
  EXPECT_EQ(session->recordTime, 0.0f);
  frames(3 * kSecond - 1);
  EXPECT_EQ(clock->text(), "00:00:02") << "just under 3 s of game time";
  frames(1);
  EXPECT_EQ(clock->text(), "00:00:03");

  session->StopRecord();
  frames(2 * kSecond);
  EXPECT_EQ(clock->text(), "00:00:03");
  EXPECT_NEAR(session->recordSeconds(), 3.0, 1e-9) << "the length stays readable for the recorder";

  session->StartRecord();
  frames(1);
  EXPECT_EQ(clock->text(), "00:00:03") << "the switch frame shows nothing new yet";
  frames(1);
  EXPECT_EQ(clock->text(), "00:00:00");
}

TEST_F(CollectSettingTest, TheRunningLengthIsSummedInDoublePrecision) {
  build();
  session->StartRecord();
  frames(1);
  frames(6000);  // 100 s in steps of 1/60 s
  // Summed in float the steps drift by several microseconds over this span.
  EXPECT_NEAR(session->recordSeconds(), 100.0, 1e-9);
  EXPECT_EQ(session->recordTime, static_cast<float>(session->recordSeconds()));
  EXPECT_EQ(clock->text(), "00:01:40");
}

TEST_F(CollectSettingTest, TheRecordButtonTakesNoPointerClicksFor2SecondsAfterAClick) {
  build();
  // A button of its own, so that no recording interferes.
  engine::SceneObject& guarded = scene().create("Guarded");
  auto& button = guarded.addComponent<engine::Button>();
  int clicks = 0;
  button.onClick().addListener([&] { ++clicks; });
  guarded.addComponent<RecordEvent>();
  frames(1);
  const std::int64_t clickFrame = engine::Time::frameCount();

  std::string why;
  ASSERT_TRUE(button.press(&why)) << why;
  EXPECT_EQ(clicks, 1);
  for (const int framesSince : {1, 60, 119}) {
    frames(static_cast<int>(framesSince - (engine::Time::frameCount() - clickFrame)));
    EXPECT_FALSE(button.press(&why)) << framesSince << " frames after the click";
    EXPECT_EQ(why, "is not interactable");
  }
  frames(1);  // 2 s of game time since the click
  EXPECT_TRUE(button.press(&why)) << why;
  EXPECT_EQ(clicks, 2);
  // RecordEvent.StartRecord only lets the button take clicks again.
  EXPECT_EQ(recordingsOpened(), 0);
}

TEST_F(CollectSettingTest, ASerialNumberThatIsNoPlainFolderNameIsReplaced) {
  serial = "../../etc";
  TearDown();
  SetUp();
  build();
  EXPECT_EQ(session->SN, CollectSetting::kUnknownSerial);
  EXPECT_EQ(serialText->text(), CollectSetting::kUnknownSerial);
  EXPECT_TRUE(loggedContains("Serial number \"../../etc\" is not a plain folder name", engine::LogType::Warning));
}

TEST(SecondsToHMSTest, WholeHoursMinutesAndSecondsWithAtLeastTwoDigits) {
  struct Case {
    float seconds;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, "00:00:00"},
      {59.9f, "00:00:59"},
      {60.0f, "00:01:00"},
      {3599.99f, "00:59:59"},
      {3600.0f, "01:00:00"},
      {3725.0f, "01:02:05"},
      {3725.4f, "01:02:05"},
      {360000.0f, "100:00:00"},
      {-5.0f, "00:00:00"},
      {std::nanf(""), "00:00:00"},
      {-INFINITY, "00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(ScenesManager::SecondsToHMS(c.seconds), c.text) << c.seconds;
  // Far beyond any real duration the text stays well formed.
  for (const float huge : {3.0e38f, INFINITY})
    EXPECT_TRUE(std::regex_match(ScenesManager::SecondsToHMS(huge), std::regex("[0-9]{3,}:[0-5][0-9]:[0-5][0-9]")))
        << ScenesManager::SecondsToHMS(huge);
}

}  // namespace
