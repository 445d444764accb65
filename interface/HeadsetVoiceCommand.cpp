#include "interface/HeadsetVoiceCommand.h"

#include <exception>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/MainThread.h"
#include "platform/ActivityPackage.h"
#include "platform/HeadsetSpeechRecognitionListener.h"
#include "platform/RecognizerIntent.h"

void HeadsetVoiceCommand::describe(engine::OperationTable<HeadsetVoiceCommand>& ops) {
  ops.add("StartListening", &HeadsetVoiceCommand::StartListening)
      .add("StopListening", &HeadsetVoiceCommand::StopListening);
}

HeadsetVoiceCommand::~HeadsetVoiceCommand() {
  // A recogniser still alive would call a listener whose posts find nobody; end its thread first.
  if (speechRecognizer) speechRecognizer->destroy();
}

void HeadsetVoiceCommand::onStart() {
  if (startListeningButton) {
    startListeningButton->onClick().addListener([self = engine::Ref<HeadsetVoiceCommand>(this)] {
      if (HeadsetVoiceCommand* c = self.get()) c->StartListening();
    });
  }
  UpdateStatus(IsSpeechRecognitionAvailable() ? "点击按钮开始语音识别" : "语音识别不可用，请检查麦克风权限");
}

void HeadsetVoiceCommand::onDestroyed() { StopListening(); }

bool HeadsetVoiceCommand::IsSpeechRecognitionAvailable() {
  try {
    return SpeechRecognizer::isRecognitionAvailable(GetActivity());
  } catch (const std::exception& e) {
    engine::Log::error(std::string("Speech recognition availability check failed: ") + e.what());
    return false;
  }
}

Intent HeadsetVoiceCommand::BuildRequest() const {
  Intent request(RecognizerIntent::ACTION_RECOGNITION_SERVICE);
  request.putExtra(RecognizerIntent::EXTRA_LANGUAGE_MODEL, RecognizerIntent::LANGUAGE_MODEL_FREE_FORM)
      .putExtra(RecognizerIntent::EXTRA_LANGUAGE, "zh-CN")
      .putExtra(RecognizerIntent::EXTRA_PREFER_OFFLINE, true)
      .putExtra(RecognizerIntent::EXTRA_STRING_ARRAY, commandWords)
      .putExtra(RecognizerIntent::EXTRA_CALLING_PACKAGE, ActivityPackage::getPackageName(GetActivity()))
      .putExtra(RecognizerIntent::EXTRA_PARTIAL_RESULTS, true);
  return request;
}

void HeadsetVoiceCommand::StartListening() {
  if (isListening) return;
  try {
    StopListening();
    const std::uint64_t listening = ++listening_;
    try {
      speechRecognizer = SpeechRecognizer::createSpeechRecognizer(GetActivity());
      auto proxy = std::make_shared<AndroidListenerCallback>(engine::Ref<HeadsetVoiceCommand>(this), listening,
                                                             commandWords, lockObject);
      speechRecognizer->setRecognitionListener(std::make_shared<HeadsetSpeechRecognitionListener>(proxy));
      recognizerIntent = std::make_unique<Intent>(BuildRequest());
    } catch (const std::exception& e) {
      engine::Log::error(std::string("Failed to initialize speech recognizer: ") + e.what());
      throw;
    }
    if (!speechRecognizer || !recognizerIntent) return;

    speechRecognizer->startListening(*recognizerIntent);
    isListening = true;
    UpdateStatus("正在聆听...");
    stopRoutine(timeout_);
    timeout_ = startRoutine(TimeOut(listening, timeoutSeconds));
  } catch (const std::exception& e) {
    engine::Log::error(std::string("Failed to start speech recognition: ") + e.what());
    UpdateStatus(std::string("语音识别错误: ") + e.what());
    StopListening();
  }
}

engine::Routine HeadsetVoiceCommand::TimeOut(std::uint64_t listening, double seconds) {
  co_await engine::waitSeconds(seconds);
  // Only the listening that started this wait: a newer one keeps its own time.
  if (!Current(listening)) co_return;
  UpdateStatus("识别超时");
  StopListening();
}

void HeadsetVoiceCommand::StopListening() {
  if (speechRecognizer) {
    try {
      speechRecognizer->stopListening();
      speechRecognizer->destroy();
    } catch (...) {
      // The recogniser is released whatever it says on the way out.
    }
    speechRecognizer.reset();
  }
  recognizerIntent.reset();
  isListening = false;
}

HeadsetVoiceCommand::Choice HeadsetVoiceCommand::ChooseCommand(const std::vector<std::string>& words,
                                                               const std::vector<std::string>& hypotheses,
                                                               const std::optional<std::vector<float>>& scores) {
  Choice best;
  const std::size_t count = std::min(hypotheses.size(), kMaxHypotheses);
  for (std::size_t i = 0; i < count; ++i) {
    const float confidence = scores && scores->size() > i ? (*scores)[i] : 0.0f;
    for (const std::string& word : words) {
      if (hypotheses[i].find(word) != std::string::npos && confidence > best.confidence) {
        best.word = word;
        best.confidence = confidence;
      }
    }
  }
  return best;
}

std::string HeadsetVoiceCommand::ErrorText(int code) {
  switch (code) {
    case SpeechRecognizer::ERROR_NETWORK_TIMEOUT:
    case SpeechRecognizer::ERROR_NETWORK: return "网络问题";
    case SpeechRecognizer::ERROR_AUDIO: return "音频问题";
    case SpeechRecognizer::ERROR_SERVER:
    case SpeechRecognizer::ERROR_SERVER_DISCONNECTED: return "服务器错误";
    case SpeechRecognizer::ERROR_CLIENT: return "客户端错误";
    case SpeechRecognizer::ERROR_SPEECH_TIMEOUT: return "无语音输入";
    case SpeechRecognizer::ERROR_NO_MATCH: return "无匹配结果";
    case SpeechRecognizer::ERROR_INSUFFICIENT_PERMISSIONS: return "权限被拒绝";
    case SpeechRecognizer::ERROR_LANGUAGE_NOT_SUPPORTED:
    case SpeechRecognizer::ERROR_LANGUAGE_UNAVAILABLE: return "设备不支持";
    default: return fmt::format("未知错误({})", code);
  }
}

void HeadsetVoiceCommand::OnResult(std::uint64_t listening, const Outcome& outcome) {
  if (!Current(listening)) return;
  if (!outcome.failure.empty()) {
    engine::Log::error("Failed to process recognition result: " + outcome.failure);
    UpdateStatus("识别结果处理错误");
  } else if (outcome.hasHypotheses) {
    if (!outcome.choice.word.empty() && outcome.choice.confidence >= confidenceThreshold)
      HandleRecognizedCommand(outcome.choice.word, outcome.choice.confidence);
    else
      UpdateStatus(fmt::format("未识别到有效命令 (置信度: {:.2f})", outcome.choice.confidence));
  }
  StopListening();
}

void HeadsetVoiceCommand::OnError(std::uint64_t listening, int errorCode) {
  if (!Current(listening)) return;
  const std::string message = "语音识别错误: " + ErrorText(errorCode);
  engine::Log::error(message);
  UpdateStatus(message);
  StopListening();
}

void HeadsetVoiceCommand::OnSpeechStatus(std::uint64_t listening, const std::string& message) {
  if (Current(listening)) UpdateStatus(message);
}

void HeadsetVoiceCommand::HandleRecognizedCommand(const std::string& command, float confidence) {
  engine::Log::info(fmt::format("识别到命令: {}, 置信度: {:.2f}", command, confidence));
  UpdateStatus(fmt::format("识别成功: {} ({:.2f})", command, confidence));
  SetRecognizedText(command);
  if (command == "开始") engine::Log::info("执行开始命令");
  else if (command == "停止") engine::Log::info("执行停止命令");
  else if (command == "确认") engine::Log::info("执行确认命令");
  else if (command == "返回") engine::Log::info("执行返回命令");
  else if (command == "菜单") engine::Log::info("执行菜单命令");
}

void HeadsetVoiceCommand::UpdateStatus(const std::string& message) {
  if (statusText) statusText->setText(message);
  engine::Log::error(message);
}

void HeadsetVoiceCommand::SetRecognizedText(const std::string& text) {
  if (recognizedText) recognizedText->setText(text);
}

// --- on the recogniser's thread ---

void HeadsetVoiceCommand::AndroidListenerCallback::onResults(const Bundle& results) {
  std::lock_guard lock(*lock_);
  Outcome outcome;
  try {
    auto hypotheses = results.getStringArrayList(RecognizerIntent::RESULTS_RECOGNITION);
    auto scores = results.getFloatArray(RecognizerIntent::CONFIDENCE_SCORES);
    if (hypotheses && !hypotheses->empty()) {
      outcome.hasHypotheses = true;
      outcome.choice = ChooseCommand(words_, *hypotheses, scores);
    }
  } catch (const std::exception& e) {
    outcome.failure = e.what();
  }
  engine::postToMainThread([instance = instance_, listening = listening_, outcome] {
    if (HeadsetVoiceCommand* c = instance.get()) c->OnResult(listening, outcome);
  });
}

void HeadsetVoiceCommand::AndroidListenerCallback::onError(int error) {
  std::lock_guard lock(*lock_);
  engine::postToMainThread([instance = instance_, listening = listening_, error] {
    if (HeadsetVoiceCommand* c = instance.get()) c->OnError(listening, error);
  });
}

void HeadsetVoiceCommand::AndroidListenerCallback::onBeginningOfSpeech() {
  engine::postToMainThread([instance = instance_, listening = listening_] {
    if (HeadsetVoiceCommand* c = instance.get()) c->OnSpeechStatus(listening, "检测到语音开始");
  });
}

void HeadsetVoiceCommand::AndroidListenerCallback::onEndOfSpeech() {
  engine::postToMainThread([instance = instance_, listening = listening_] {
    if (HeadsetVoiceCommand* c = instance.get()) c->OnSpeechStatus(listening, "语音结束，处理中...");
  });
}
