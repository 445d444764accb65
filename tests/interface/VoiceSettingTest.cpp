// The voice recording control on a small scene of its own: the collection session without a
// recorder, so that each call of the session shows in the log ("No recorder" for a start,
// "Stop Record Data" for a stop), and the scripted speech service pumped by the frame loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/panels/Button.h"
#include "engine/panels/InputField.h"
#include "engine/panels/Text.h"
#include "engine/panels/Toggle.h"
#include "interface/SpeechDemo.h"
#include "interface/VoiceSetting.h"
#include "platform/CoreService.h"
#include "platform/RuntimePermissions.h"
#include "platform/SpeechService.h"
#include "tests/support/EngineFixture.h"
#include "tracking/CollectSetting.h"

using namespace engine;

namespace {

// Drives the voice panel through a scripted speech service: a test sets an answer, presses a
// button or lets a phrase be heard, then reads the caption, the log and the service's list of
// calls. Button presses act at once, while heard results and speech errors reach the panel when a
// frame runs. The session is watched through these two log texts, counted since the log was last
// cleared. The service keeps static state, so it is reset before and after a test.
constexpr const char* kStarted = "No recorder (RecordRGBMP4) in the scene";
constexpr const char* kStopped = "Stop Record Data";

class VoiceSettingTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    SpeechService::reset();
    CoreService::reset();
    RuntimePermissions::reset();
    SpeechService::attachToFrameLoop(eng());
    scene().create("Collect").addComponent<CollectSetting>();
  }
  void TearDown() override {
    // The engine goes down before the service is reset, so that calls made by a panel while it is
    // destroyed, such as StopAsr, are wiped as well.
    EngineFixture::TearDown();
    SpeechService::reset();
    RuntimePermissions::reset();
  }

  // The panel with its controls, as the scene sets it up.
  VoiceSetting& addPanel() {
    SceneObject& object = scene().create("Voice");
    auto& panel = object.addComponent<VoiceSetting>();
    // The controls are assigned after the component is added but before a frame has run; the panel
    // sets itself up with them in its first frame.
    panel.buttonInit = &scene().create("Init", &object).addComponent<Button>();
    panel.buttonStart = &scene().create("Start", &object).addComponent<Button>();
    panel.buttonStop = &scene().create("Stop", &object).addComponent<Button>();
    panel.textAsrResult = &scene().create("AsrResult", &object).addComponent<Text>();
    panel.toggleAutoStop = &scene().create("AutoStop", &object).addComponent<Toggle>();
    panel.toggleShowPunctual = &scene().create("ShowPunctual", &object).addComponent<Toggle>();
    panel.inputMaxDuration = &scene().create("MaxDuration", &object).addComponent<InputField>();
    return panel;
  }

  // The panel set up and recognition started by itself.
  VoiceSetting& runningPanel() {
    VoiceSetting& panel = addPanel();
    frames(1);
    frames(2, 1.0);  // 2 s of game time (each frame capped at a third of a second)
    // Because of the cap the two long frames count for 0.67 s. Six more of a third each bring the
    // total to 2.67 s, past the two-second delay.
    frames(6, 1.0 / 3);
    EXPECT_TRUE(SpeechService::isRecognising());
    return panel;
  }

  std::string caption(VoiceSetting& panel) { return panel.textAsrResult->text(); }
  int starts() { return countLogged(kStarted, LogType::Error); }
  int stops() { return countLogged(kStopped, LogType::Error); }
};

TEST_F(VoiceSettingTest, SetUpInitialisesTheEngineAndStartsRecognitionTwoSecondsLater) {
  // Taken away beforehand so that the panel has something to ask for; the request list below must
  // hold this permission and no other.
  RuntimePermissions::setGranted(RuntimePermissions::RECORD_AUDIO, false);
  VoiceSetting& panel = addPanel();
  frames(1);
  EXPECT_TRUE(CoreService::IsInitialized());
  EXPECT_TRUE(panel.inited);
  EXPECT_EQ(RuntimePermissions::requests(), (std::vector<std::string>{RuntimePermissions::RECORD_AUDIO}));
  EXPECT_TRUE(loggedContains("Requesting microphone permission", LogType::Error));
  EXPECT_FALSE(loggedContains("Requesting write permission"));
  // The order counts: both callbacks are registered before the engine is initialised.
  EXPECT_EQ(SpeechService::calls(),
            (std::vector<std::string>{"SetOnAsrResultCallback", "SetOnSpeechErrorCallback", "InitAsrEngine"}));

  frames(5, 1.0 / 3);  // 1.67 s
  EXPECT_FALSE(SpeechService::isRecognising());
  // Seven frames of a third make 2.33 s, so the start falls within these two.
  frames(2, 1.0 / 3);
  EXPECT_TRUE(SpeechService::isRecognising());
  EXPECT_EQ(SpeechService::calls().back(), "StartAsr false false 0");
}

TEST_F(VoiceSettingTest, FinalResultsWithAPhraseCallTheSessionAndPartialsOnlyCaption) {
  struct Case {
    const char* text;
    bool isFinal;
    int starts;
    int stops;
    const char* caption;
  };
  // The whole phrase has to appear in a final result: "开始" alone is too short, and the space in
  // "停止 录制" breaks the match. An empty partial result clears the caption.
  const Case cases[] = {
      {"请开始录制吧", true, 1, 0, "程序开始录制！"},
      {"现在停止录制", true, 0, 1, "程序停止录制！"},
      {"先停止录制再开始录制", true, 1, 0, "程序开始录制！"},  // the start phrase wins
      {"开始", true, 0, 0, "实时字幕：之前"},
      {"停止 录制", true, 0, 0, "实时字幕：之前"},
      {"开始录制", false, 0, 0, "实时字幕：开始录制"},
      {"停止录制", false, 0, 0, "实时字幕：停止录制"},
      {"", false, 0, 0, ""},
  };
  VoiceSetting& panel = runningPanel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Gives the caption a known text first, so that a final result without a phrase can be seen to
    // leave it alone. The log is cleared after that, and the counts cover the case's own result.
    SpeechService::hear("之前", false);
    frames(1);
    clearLog();
    ASSERT_TRUE(SpeechService::hear(c.text, c.isFinal));
    frames(1);
    EXPECT_EQ(starts(), c.starts);
    EXPECT_EQ(stops(), c.stops);
    EXPECT_EQ(caption(panel), c.caption);
  }
}

TEST_F(VoiceSettingTest, EveryMatchingFinalResultCallsTheSessionAgain) {
  runningPanel();
  // No frame runs between the five results, so they wait together and are delivered in one; none
  // may be merged or dropped as a repeat.
  for (int i = 0; i < 3; ++i) SpeechService::hear("开始录制", true);
  SpeechService::hear("停止录制", true);
  SpeechService::hear("停止录制", true);
  frames(1);
  EXPECT_EQ(starts(), 3);
  EXPECT_EQ(stops(), 2);
}

TEST_F(VoiceSettingTest, TheButtonsAreGatedByASuccessfulInitialisationAndOnlySuccessCounts) {
  SpeechService::setNextInitResult(AsrEngineInitResult::InvalidConfig);
  VoiceSetting& panel = addPanel();
  frames(1);
  EXPECT_FALSE(panel.inited);
  // The automatic start is made whatever the initialisation said; the engine refuses it.
  frames(8, 1.0 / 3);
  EXPECT_EQ(SpeechService::calls().back(), "StartAsr false false 0");
  EXPECT_FALSE(SpeechService::isRecognising());

  clearLog();
  ASSERT_TRUE(panel.buttonStart->press());
  EXPECT_EQ(caption(panel), "Please init engine first");
  EXPECT_TRUE(loggedContains("Please init before start ASR", LogType::Info));
  ASSERT_TRUE(panel.buttonStop->press());
  EXPECT_EQ(caption(panel), "Please init engine first");

  // Each answer but Success is a failure the panel names, and leaves the gate as it was.
  struct Case {
    AsrEngineInitResult answer;
    const char* caption;
    bool inited;
  };
  // The rows depend on their order: the gate opens with Success, and the failure after it must not
  // close it again.
  const Case cases[] = {
      {AsrEngineInitResult::Arch32BitNotSupported, "init failed Arch32BitNotSupported", false},
      {AsrEngineInitResult::AlreadyInitialized, "init failed AlreadyInitialized", false},
      {AsrEngineInitResult::Unknown, "init failed Unknown", false},
      {AsrEngineInitResult::Success, "Init successfully", true},
      {AsrEngineInitResult::AlreadyInitialized, "init failed AlreadyInitialized", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    clearLog();
    SpeechService::setNextInitResult(c.answer);
    ASSERT_TRUE(panel.buttonInit->press());
    // The caption is set within the press, so no frame is needed.
    EXPECT_EQ(caption(panel), c.caption);
    EXPECT_EQ(panel.inited, c.inited);
    const std::string name(asrEngineInitResultName(c.answer));
    EXPECT_TRUE(loggedContains(c.answer == AsrEngineInitResult::Success ? std::string("Init engine successfully.")
                                                                         : "Init ASR Engine failed :" + name,
                               LogType::Info));
  }
  // Without a script the engine answers a second initialisation as already done.
  ASSERT_TRUE(panel.buttonInit->press());
  EXPECT_EQ(caption(panel), "init failed AlreadyInitialized");
}

TEST_F(VoiceSettingTest, AManualStartTakesThePanelsOptionsAndANonNumericDurationIsZero) {
  struct Case {
    bool autoStop;
    bool punctual;
    const char* duration;
    const char* call;
    const char* logLine;
  };
  // "99999999999" is above 2147483647, the largest 32-bit int, and ends as 0 just like "abc". A
  // negative number does parse and is passed on unchanged.
  const Case cases[] = {
      {true, true, "abc", "StartAsr true true 0", "engine started, True, True, 0"},
      {false, true, "15", "StartAsr false true 15", "engine started, False, True, 15"},
      {true, false, "-3", "StartAsr true false -3", "engine started, True, False, -3"},
      {false, false, "99999999999", "StartAsr false false 0", "engine started, False, False, 0"},
  };
  VoiceSetting& panel = addPanel();
  // One frame sets the panel up but is far short of the two-second delay, so the last call in the
  // list is the button's and not the automatic start.
  frames(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    panel.toggleAutoStop->setIsOn(c.autoStop);
    panel.toggleShowPunctual->setIsOn(c.punctual);
    panel.inputMaxDuration->setText(c.duration);
    ASSERT_TRUE(panel.buttonStart->press());
    EXPECT_EQ(SpeechService::calls().back(), c.call);
    EXPECT_TRUE(loggedContains(c.logLine, LogType::Error));
  }
  ASSERT_TRUE(panel.buttonStop->press());
  EXPECT_EQ(SpeechService::calls().back(), "StopAsr");
  EXPECT_TRUE(loggedContains("engine stopped", LogType::Info));
}

TEST_F(VoiceSettingTest, ASpeechErrorIsLoggedWithItsCodeMessageAndSession) {
  runningPanel();
  // The three values differ in kind and content, so a mix-up in the log line would show.
  SpeechService::raiseError(11, "network unreachable", "s-42");
  frames(1);
  EXPECT_TRUE(loggedContains("SpeechError :Code=11, Message=network unreachable, SessionId=s-42", LogType::Info));
  EXPECT_TRUE(SpeechService::isRecognising()) << "an error changes nothing else";
}

TEST_F(VoiceSettingTest, DestroyingThePanelUnregistersItsHandlersAndStopsRecognition) {
  VoiceSetting& panel = runningPanel();
  SpeechService::hear("开始录制", true);
  scene().destroy(panel.object());
  frames(1);  // the result is delivered before the end of the frame, to the panel still alive
  // Drops the start logged for the result that was still delivered, so that the count at the end
  // covers the time after the destruction.
  clearLog();
  frames(1);
  EXPECT_FALSE(SpeechService::hasResultCallback());
  EXPECT_FALSE(SpeechService::hasErrorCallback());
  EXPECT_FALSE(SpeechService::isRecognising());
  EXPECT_EQ(SpeechService::calls().back(), "StopAsr");
  EXPECT_EQ(VoiceSetting::Ins, nullptr);
  // Refused because recognition has stopped; nothing is queued for a panel that is gone.
  EXPECT_FALSE(SpeechService::hear("开始录制", true));
  frames(1);
  EXPECT_EQ(starts(), 0);
}

TEST_F(VoiceSettingTest, TheTestPanelShowsAndLogsEveryResultAndNeverCallsTheSession) {
  SceneObject& object = scene().create("SpeechDemo");
  // Kept inactive until its controls are assigned, because the panel registers its callback on
  // activation, before a frame has run.
  object.setActive(false);
  auto& panel = object.addComponent<SpeechDemo>();
  panel.buttonInit = &scene().create("Init", &object).addComponent<Button>();
  panel.buttonStart = &scene().create("Start", &object).addComponent<Button>();
  panel.textAsrResult = &scene().create("AsrResult", &object).addComponent<Text>();
  object.setActive(true);
  EXPECT_TRUE(SpeechService::hasResultCallback());
  EXPECT_FALSE(SpeechService::isInitialized()) << "it loads no engine by itself";

  ASSERT_TRUE(panel.buttonStart->press());
  EXPECT_EQ(panel.textAsrResult->text(), "Please init engine first");
  ASSERT_TRUE(panel.buttonInit->press());
  ASSERT_TRUE(panel.buttonStart->press());
  EXPECT_TRUE(loggedContains("engine started, False, False, 0", LogType::Info));
  SpeechService::hear("开始", false);
  frames(1);
  EXPECT_EQ(panel.textAsrResult->text(), "[False]开始");
  EXPECT_TRUE(loggedContains("text=开始 isFinal=False", LogType::Info));
  SpeechService::hear("请开始录制", true);
  frames(1);
  // A final result with the start phrase replaces the caption by the notice; the other results
  // here appear with their final flag in front.
  EXPECT_EQ(panel.textAsrResult->text(), "程序开始录制！");
  SpeechService::hear("好的", true);
  frames(1);
  EXPECT_EQ(panel.textAsrResult->text(), "[True]好的");
  // The session from SetUp is in the scene, so a call made for the start phrase above would have
  // been logged and counted.
  EXPECT_EQ(starts() + stops(), 0);
  ASSERT_TRUE(panel.buttonInit->press());
  EXPECT_EQ(panel.textAsrResult->text(), "init failed AlreadyInitialized");
}

}  // namespace
