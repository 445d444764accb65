#pragma once
// One listening per button press for one of five command words, through the platform's speech
// recogniser: offline Chinese preferred, given up after 3 s of game time, the best word chosen from
// the recogniser's hypotheses by their confidence scores. A recognised word is shown and logged;
// it changes nothing else.
//
// The recogniser answers on a thread of its own. Its answers are weighed there, one at a time
// under `lockObject`, with a copy of the words taken when the listening began; everything they
// show and every start or stop of the recogniser is handed to the main thread, where it is dropped
// when this component is gone or the answer belongs to an earlier listening.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "engine/panels/Button.h"
#include "engine/panels/Text.h"
#include "platform/AndroidActivity.h"
#include "platform/Intent.h"
#include "platform/RecognitionListener.h"
#include "platform/SpeechRecognizer.h"

class HeadsetVoiceCommand : public engine::Component {
  ENGINE_COMPONENT(HeadsetVoiceCommand)
 public:
  std::vector<std::string> commandWords{"开始", "停止", "确认", "返回", "菜单"};
  float timeoutSeconds = 3.0f;
  float confidenceThreshold = 0.3f;
  engine::Ref<engine::Text> statusText;
  engine::Ref<engine::Text> recognizedText;
  engine::Ref<engine::Button> startListeningButton;
  std::unique_ptr<SpeechRecognizer> speechRecognizer;
  std::unique_ptr<Intent> recognizerIntent;
  bool isListening = false;
  std::shared_ptr<std::mutex> lockObject = std::make_shared<std::mutex>();

  // The best command word of one answer and its confidence (empty word: none).
  struct Choice {
    std::string word;
    float confidence = 0.0f;
  };
  static constexpr std::size_t kMaxHypotheses = 5;

  HeadsetVoiceCommand() = default;
  HeadsetVoiceCommand(const HeadsetVoiceCommand&) = delete;
  HeadsetVoiceCommand& operator=(const HeadsetVoiceCommand&) = delete;
  ~HeadsetVoiceCommand() override;

  static void describe(engine::OperationTable<HeadsetVoiceCommand>& ops);

  void StartListening();
  void StopListening();
  bool IsSpeechRecognitionAvailable();
  void UpdateStatus(const std::string& message);
  void SetRecognizedText(const std::string& text);
  AndroidActivity GetActivity() const { return AndroidActivity::current(); }

  // The first five hypotheses, in order; each word that a hypothesis contains and whose score beats
  // the best so far takes its place (ties keep the earlier). Without scores nothing is chosen.
  static Choice ChooseCommand(const std::vector<std::string>& words, const std::vector<std::string>& hypotheses,
                              const std::optional<std::vector<float>>& scores);
  // The message part for a recogniser error, by Android's numbering of its codes.
  static std::string ErrorText(int code);

  // Listens to the recogniser for one listening of one component.
  class AndroidListenerCallback : public RecognitionListener {
   public:
    AndroidListenerCallback(engine::Ref<HeadsetVoiceCommand> instance, std::uint64_t listening,
                            std::vector<std::string> words, std::shared_ptr<std::mutex> lock)
        : instance_(std::move(instance)), listening_(listening), words_(std::move(words)), lock_(std::move(lock)) {}

    void onReadyForSpeech(const Bundle& /*params*/) override {}
    void onBeginningOfSpeech() override;
    void onRmsChanged(float /*rmsdB*/) override {}
    void onBufferReceived(const std::vector<std::uint8_t>& /*buffer*/) override {}
    void onEndOfSpeech() override;
    void onError(int error) override;
    void onResults(const Bundle& results) override;
    void onPartialResults(const Bundle& /*partialResults*/) override {}
    void onEvent(int /*eventType*/, const Bundle& /*params*/) override {}

   private:
    engine::Ref<HeadsetVoiceCommand> instance_;
    std::uint64_t listening_;
    std::vector<std::string> words_;
    std::shared_ptr<std::mutex> lock_;
  };

 protected:
  void onStart() override;
  void onDestroyed() override;

 private:
  // What the recogniser's thread found in one answer.
  struct Outcome {
    bool hasHypotheses = false;
    Choice choice;
    std::string failure;  // non-empty: the answer could not be read
  };

  Intent BuildRequest() const;
  void OnResult(std::uint64_t listening, const Outcome& outcome);
  void OnError(std::uint64_t listening, int errorCode);
  void OnSpeechStatus(std::uint64_t listening, const std::string& message);
  void HandleRecognizedCommand(const std::string& command, float confidence);
  bool Current(std::uint64_t listening) const { return isListening && listening == listening_; }
  engine::Routine TimeOut(std::uint64_t listening, double seconds);

  std::uint64_t listening_ = 0;
  engine::RoutineHandle timeout_;
};
