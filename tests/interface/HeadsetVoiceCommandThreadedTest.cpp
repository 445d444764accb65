// The command-word recogniser: its choice of word as a table of hypotheses and scores, and the
// component against the scripted recogniser, whose answers come on a thread of their own. Waits
// for those answers run frames until the condition holds, with a generous real-time deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Time.h"
#include "engine/panels/Button.h"
#include "engine/panels/Text.h"
#include "interface/HeadsetVoiceCommand.h"
#include "platform/RecognizerIntent.h"
#include "platform/SpeechRecognizer.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

using Scores = std::optional<std::vector<float>>;

// Hypotheses are taken in order, and within each one the command words in list order; a word
// matches when it occurs anywhere in the text. A later match replaces the best so far only with a
// strictly higher score, and the best starts at 0. So "停止然后开始" yields "开始", which comes first in
// the word list though not in the sentence.
TEST(HeadsetVoiceCommandChoice, TheBestWordByScoreAmongTheFirstFiveHypotheses) {
  const std::vector<std::string> words{"开始", "停止", "确认", "返回", "菜单"};
  struct Case {
    const char* name;
    std::vector<std::string> hypotheses;
    Scores scores;
    std::string word;
    float confidence;
  };
  // A missing score array and a short one are different cases. Without an array nothing is chosen
  // at all. With a short one the uncovered hypotheses score 0: "你好" gets the 0.9 but holds no
  // command word, and "菜单" is left with 0, which cannot beat the starting value.
  const Case cases[] = {
      {"the higher score wins", {"请开始", "停止吧"}, std::vector<float>{0.8f, 0.9f}, "停止", 0.9f},
      {"an earlier hypothesis with a higher score stays", {"开始", "停止"}, std::vector<float>{0.9f, 0.8f}, "开始", 0.9f},
      {"both words in one hypothesis: list order", {"停止然后开始"}, std::vector<float>{0.7f}, "开始", 0.7f},
      {"a tie keeps the earlier", {"确认", "返回"}, std::vector<float>{0.5f, 0.5f}, "确认", 0.5f},
      {"no score array: nothing", {"开始"}, std::nullopt, "", 0.0f},
      {"a score array too short: 0 for the rest", {"你好", "菜单"}, std::vector<float>{0.9f}, "", 0.0f},
      {"no command word", {"你好", "再见"}, std::vector<float>{0.9f, 0.8f}, "", 0.0f},
      {"a score of 0 is never better than none", {"开始"}, std::vector<float>{0.0f}, "", 0.0f},
      {"the sixth hypothesis is never looked at",
       {"a", "b", "c", "d", "返回", "菜单"},
       std::vector<float>{0.1f, 0.1f, 0.1f, 0.1f, 0.4f, 0.99f},
       "返回",
       0.4f},
      {"no hypotheses", {}, std::vector<float>{}, "", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HeadsetVoiceCommand::Choice choice = HeadsetVoiceCommand::ChooseCommand(words, c.hypotheses, c.scores);
    EXPECT_EQ(choice.word, c.word);
    EXPECT_FLOAT_EQ(choice.confidence, c.confidence);
  }
}

TEST(HeadsetVoiceCommandChoice, ErrorTextsFollowAndroidsNumbering) {
  // Several codes share one text, such as the two network errors or the two language errors. A
  // code with no text of its own falls back to the unknown-error text with its number in brackets,
  // which is how a busy recogniser (8), 0 and negative values come out.
  const std::pair<int, const char*> cases[] = {
      {SpeechRecognizer::ERROR_NETWORK_TIMEOUT, "网络问题"},
      {SpeechRecognizer::ERROR_NETWORK, "网络问题"},
      {SpeechRecognizer::ERROR_AUDIO, "音频问题"},
      {SpeechRecognizer::ERROR_SERVER, "服务器错误"},
      {SpeechRecognizer::ERROR_CLIENT, "客户端错误"},
      {SpeechRecognizer::ERROR_SPEECH_TIMEOUT, "无语音输入"},
      {SpeechRecognizer::ERROR_NO_MATCH, "无匹配结果"},
      {SpeechRecognizer::ERROR_RECOGNIZER_BUSY, "未知错误(8)"},
      {SpeechRecognizer::ERROR_INSUFFICIENT_PERMISSIONS, "权限被拒绝"},
      {SpeechRecognizer::ERROR_SERVER_DISCONNECTED, "服务器错误"},
      {SpeechRecognizer::ERROR_LANGUAGE_NOT_SUPPORTED, "设备不支持"},
      {SpeechRecognizer::ERROR_LANGUAGE_UNAVAILABLE, "设备不支持"},
      {0, "未知错误(0)"},
      {-5, "未知错误(-5)"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(HeadsetVoiceCommand::ErrorText(code), text) << code;
}

class HeadsetVoiceCommandThreaded : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The scripts, recorded calls and failures are static state of SpeechRecognizer and would
    // otherwise carry over from one test to the next.
    SpeechRecognizer::reset();
  }
  void TearDown() override {
    // The components go first, since a test may end while still listening; only then is the
    // recogniser's shared state cleared.
    EngineFixture::TearDown();
    SpeechRecognizer::reset();
  }

  HeadsetVoiceCommand& addPanel() {
    SceneObject& object = scene().create("VoiceCommand");
    auto& panel = object.addComponent<HeadsetVoiceCommand>();
    panel.statusText = &scene().create("Status", &object).addComponent<Text>();
    panel.recognizedText = &scene().create("Recognized", &object).addComponent<Text>();
    panel.startListeningButton = &scene().create("Listen", &object).addComponent<Button>();
    // The component starts up in this frame, after its texts and button have been assigned. The
    // availability check reports through statusText here, so a failure a test wants to see at
    // start-up has to be set before addPanel() is called.
    frames(1);
    return panel;
  }

  // Frames of no game time until `done` holds: the recogniser's thread needs real time to
  // answer, and the listening's time-out must not run meanwhile.
  bool framesUntil(const std::function<bool()>& done) {
    // The condition is tested before a frame is run, so one that already holds costs no frame. A
    // missed deadline returns false instead of failing the test, which is why callers wrap the
    // result in ASSERT_TRUE.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      frames(1, 0.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Steps frames until the status changes from "正在聆听..." or its speech steps.
  bool answered(HeadsetVoiceCommand& panel) {
    // The end of listening covers success, a rejected answer and an error alike, so callers check
    // the status text to tell them apart. The time-out cannot be the cause, as these frames add no
    // game time.
    return framesUntil([&] { return !panel.isListening; });
  }
  std::string status(HeadsetVoiceCommand& panel) { return panel.statusText->text(); }
};

TEST_F(HeadsetVoiceCommandThreaded, ARecognisedWordIsShownAndLoggedAndTheRecogniserReleased) {
  HeadsetVoiceCommand& panel = addPanel();
  EXPECT_EQ(status(panel), "点击按钮开始语音识别");
  // The answer is scripted before listening starts, so it is in place when the recogniser's thread
  // looks for it.
  SpeechRecognizer::scriptResults({"请开始", "停止吧"}, std::vector<float>{0.8f, 0.9f});
  ASSERT_TRUE(panel.startListeningButton->press());
  EXPECT_TRUE(panel.isListening);
  EXPECT_EQ(status(panel), "正在聆听...");
  ASSERT_TRUE(answered(panel));
  EXPECT_EQ(status(panel), "识别成功: 停止 (0.90)");
  EXPECT_EQ(panel.recognizedText->text(), "停止");
  EXPECT_TRUE(loggedContains("识别到命令: 停止, 置信度: 0.90", LogType::Info));
  EXPECT_TRUE(loggedContains("执行停止命令", LogType::Info));
  EXPECT_TRUE(loggedContains("识别成功: 停止 (0.90)", LogType::Error)) << "the status line logs at error level";
  EXPECT_EQ(SpeechRecognizer::liveCount(), 0);
  EXPECT_EQ(panel.speechRecognizer, nullptr);
  EXPECT_EQ(panel.recognizerIntent, nullptr);
  const std::vector<std::string> calls = SpeechRecognizer::calls();
  // The exact list fixes the life cycle: the listener is set before listening starts, and the
  // recogniser is stopped before it is destroyed. The availability query comes first because it
  // belongs to the component's start-up, not to the button press.
  EXPECT_EQ(calls, (std::vector<std::string>{"isRecognitionAvailable", "createSpeechRecognizer", "setRecognitionListener",
                                             "startListening", "stopListening", "destroy"}));
}

TEST_F(HeadsetVoiceCommandThreaded, TheRequestAsksForOfflineChineseWithTheCommandWords) {
  HeadsetVoiceCommand& panel = addPanel();
  // No answer is scripted, so the panel is still listening when the test ends. The request is
  // recorded when listening starts, and no frame is needed to see it.
  panel.StartListening();
  const std::vector<Intent> requests = SpeechRecognizer::requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].action(), "android.speech.RecognitionService");
  std::vector<std::string> keys;
  for (const auto& [key, value] : requests[0].extras()) keys.push_back(key);
  // The keys are compared in the order the request holds them, so reordering the extras fails here
  // too. For calling_package only the presence of the key is checked, not its value.
  EXPECT_EQ(keys, (std::vector<std::string>{"android.speech.extra.LANGUAGE_MODEL", "android.speech.extra.LANGUAGE",
                                            "android.speech.extra.PREFER_OFFLINE", "android.speech.extra.STRING_ARRAY",
                                            "calling_package", "android.speech.extra.PARTIAL_RESULTS"}));
  using Extra = Intent::Extra;
  EXPECT_EQ(*requests[0].extra("android.speech.extra.LANGUAGE_MODEL"), Extra(std::string("free_form")));
  EXPECT_EQ(*requests[0].extra("android.speech.extra.LANGUAGE"), Extra(std::string("zh-CN")));
  EXPECT_EQ(*requests[0].extra("android.speech.extra.PREFER_OFFLINE"), Extra(true));
  EXPECT_EQ(*requests[0].extra("android.speech.extra.STRING_ARRAY"), Extra(panel.commandWords));
  EXPECT_EQ(*requests[0].extra("android.speech.extra.PARTIAL_RESULTS"), Extra(true));
}

TEST_F(HeadsetVoiceCommandThreaded, TheThresholdIsInclusiveAndAWeakAnswerIsReportedWithItsScore) {
  struct Case {
    std::vector<std::string> hypotheses;
    Scores scores;
    const char* status;
  };
  // A score of 0.3 is accepted and 0.29 is not. The rejected text shows the score of the chosen
  // command word, not of the hypothesis: "你好" scores 0.95 but contains no command word, so 0.00 is
  // shown.
  const Case cases[] = {
      {{"确认"}, std::vector<float>{0.3f}, "识别成功: 确认 (0.30)"},
      {{"确认"}, std::vector<float>{0.29f}, "未识别到有效命令 (置信度: 0.29)"},
      {{"你好"}, std::vector<float>{0.95f}, "未识别到有效命令 (置信度: 0.00)"},
      {{"菜单"}, std::nullopt, "未识别到有效命令 (置信度: 0.00)"},
  };
  HeadsetVoiceCommand& panel = addPanel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    SpeechRecognizer::scriptResults(c.hypotheses, c.scores);
    panel.StartListening();
    // One panel serves all the cases, and a start is ignored while it is listening. Each answer
    // must therefore be in before the next case begins.
    ASSERT_TRUE(answered(panel));
    EXPECT_EQ(status(panel), c.status);
  }
}

TEST_F(HeadsetVoiceCommandThreaded, ARecogniserErrorIsShownByAndroidsCode) {
  HeadsetVoiceCommand& panel = addPanel();
  SpeechRecognizer::scriptError(SpeechRecognizer::ERROR_NO_MATCH);
  panel.StartListening();
  ASSERT_TRUE(answered(panel));
  EXPECT_EQ(status(panel), "语音识别错误: 无匹配结果");
  EXPECT_EQ(countLogged("语音识别错误: 无匹配结果", LogType::Error), 2) << "logged, then logged again by the status";
  EXPECT_EQ(SpeechRecognizer::liveCount(), 0);
}

TEST_F(HeadsetVoiceCommandThreaded, WithoutAnAnswerTheListeningTimesOutOnGameTime) {
  HeadsetVoiceCommand& panel = addPanel();
  panel.StartListening();
  ASSERT_TRUE(panel.startListeningButton->press());  // while listening: nothing
  // The time-out is 3 s. Eleven steps of 0.25 s stay just below it and the twelfth reaches it;
  // 0.25 is exact in binary, so the sum does not drift.
  frames(11, 0.25);  // 2.75 s of game time
  EXPECT_TRUE(panel.isListening);
  EXPECT_EQ(status(panel), "正在聆听...");
  frames(1, 0.25);
  EXPECT_FALSE(panel.isListening);
  EXPECT_EQ(status(panel), "识别超时");
  EXPECT_EQ(SpeechRecognizer::liveCount(), 0);
  int created = 0;
  // The press in mid-listening is accepted by the button but must not make a second recogniser, so
  // the creations are counted over the whole test.
  for (const std::string& call : SpeechRecognizer::calls()) created += call == "createSpeechRecognizer";
  EXPECT_EQ(created, 1);
}

TEST_F(HeadsetVoiceCommandThreaded, AnEarlierListeningsTimeOutCannotEndANewerOne) {
  HeadsetVoiceCommand& panel = addPanel();
  // The error ends the first listening early, while its 3 s time-out could still be outstanding.
  // The second listening has no scripted answer, so only a time-out can end it.
  SpeechRecognizer::scriptError(SpeechRecognizer::ERROR_AUDIO);
  const double firstStart = Time::gameTime();
  panel.StartListening();  // its time-out is due 3 s from now
  ASSERT_TRUE(answered(panel));
  // Waiting for the answer must not have used up the two seconds, or the second listening would
  // start too late for the times below.
  ASSERT_LT(Time::gameTime(), firstStart + 2.0);
  // The second listening starts two seconds after the first.
  while (Time::gameTime() < firstStart + 2.0) frames(1, 0.25);
  panel.StartListening();
  const double secondStart = Time::gameTime();
  while (Time::gameTime() < firstStart + 3.5) frames(1, 0.25);
  // At 3.5 s the first listening's time-out (3 s) has passed, while the second, begun at about 2
  // s, is not due until about 5 s. A time-out that did not check which listening it belongs to
  // would have ended this one.
  EXPECT_TRUE(panel.isListening);
  EXPECT_EQ(status(panel), "正在聆听...");
  while (Time::gameTime() < secondStart + 3.0) frames(1, 0.25);
  frames(1, 0.25);
  EXPECT_FALSE(panel.isListening);
  EXPECT_EQ(status(panel), "识别超时");
}

TEST_F(HeadsetVoiceCommandThreaded, FailuresAreReportedAndLeaveNothingBehind) {
  SpeechRecognizer::setAvailabilityFailure("no bridge");
  HeadsetVoiceCommand& panel = addPanel();
  EXPECT_EQ(status(panel), "语音识别不可用，请检查麦克风权限");
  EXPECT_TRUE(loggedContains("Speech recognition availability check failed: no bridge", LogType::Error));

  SpeechRecognizer::setCreationFailure("no recogniser service");
  panel.StartListening();
  // The same reason is logged twice, once where the recogniser is made and once where listening is
  // started, and the status then shows it to the user.
  EXPECT_TRUE(loggedContains("Failed to initialize speech recognizer: no recogniser service", LogType::Error));
  EXPECT_TRUE(loggedContains("Failed to start speech recognition: no recogniser service", LogType::Error));
  EXPECT_EQ(status(panel), "语音识别错误: no recogniser service");
  EXPECT_FALSE(panel.isListening);
  EXPECT_EQ(panel.speechRecognizer, nullptr);

  // The button still works once the recogniser can be made.
  SpeechRecognizer::setCreationFailure("");
  SpeechRecognizer::scriptResults({"返回"}, std::vector<float>{0.6f});
  // The availability failure is still set at this point. It affects the start-up message but does
  // not keep a later listening from succeeding.
  ASSERT_TRUE(panel.startListeningButton->press());
  ASSERT_TRUE(answered(panel));
  EXPECT_EQ(status(panel), "识别成功: 返回 (0.60)");
}

TEST_F(HeadsetVoiceCommandThreaded, AnAnswerArrivingAfterTheComponentIsGoneDoesNothing) {
  HeadsetVoiceCommand& panel = addPanel();
  SpeechRecognizer::scriptResults({"开始"}, std::vector<float>{0.9f});
  panel.StartListening();
  // The recogniser's thread takes the answer and posts what it found to the main thread.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (SpeechRecognizer::pendingAnswers() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  // The wait above runs no frames on purpose: a frame would deliver the posted answer while the
  // component still exists, and the case under test would be lost.
  ASSERT_EQ(SpeechRecognizer::pendingAnswers(), 0);
  // The start-up status "点击按钮开始语音识别" itself contains the text searched for below, and status lines
  // are logged, so earlier entries have to go.
  clearLog();
  // Gone before the next frame runs the posted work (destroying it waits for the thread to end).
  scene().destroyImmediate(panel.object());
  EXPECT_EQ(SpeechRecognizer::liveCount(), 0);
  frames(3);
  // The panel can no longer be asked for its status, so the log is the witness. The success,
  // command and rejection messages all contain "识别", so any handling of the late answer would
  // show.
  EXPECT_FALSE(loggedContains("识别"));
}

}  // namespace
