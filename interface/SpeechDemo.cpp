/*
 * Connects three buttons and the speech service to one label. onCreated asks for the permissions,
 * registers the service's handlers and binds the buttons. From then on the user drives InitEngine,
 * StartEngine and StopEngine, while results arrive through OnAsrResult. The inited flag ties them
 * together: starting and stopping are refused until InitEngine has succeeded once.
 */
#include "interface/SpeechDemo.h"

#include <charconv>

#include <fmt/format.h>

#include "engine/Log.h"
#include "platform/CoreService.h"
#include "platform/RuntimePermissions.h"
#include "platform/SpeechService.h"

namespace {

const char* boolText(bool value) { return value ? "True" : "False"; }

// Reads the whole text as a number, or gives 0: "12" gives 12, while "12s", " 12", "+12", an empty
// text and a number too large for an int give 0.
int parseInt32(const std::string& text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

}  // namespace

void SpeechDemo::describe(engine::OperationTable<SpeechDemo>& ops) {
  ops.add("InitEngine", &SpeechDemo::InitEngine)
      .add("StartEngine", &SpeechDemo::StartEngine)
      .add("StopEngine", &SpeechDemo::StopEngine);
}

void SpeechDemo::onCreated() {
  Ins = this;
  CoreService::Initialize();
  for (const char* permission : {RuntimePermissions::RECORD_AUDIO, RuntimePermissions::WRITE_EXTERNAL_STORAGE}) {
    if (!RuntimePermissions::HasUserAuthorizedPermission(permission)) RuntimePermissions::RequestUserPermission(permission);
  }
  Listen();
  // The handlers hold a reference instead of this, and look the panel up at each call, because
  // they can outlast it.
  engine::Ref<SpeechDemo> self(this);
  auto bind = [self](engine::Ref<engine::Button>& button, void (SpeechDemo::*operation)()) {
    // A button left unassigned in the scene is skipped, and its operation can still be called by
    // name through describe.
    if (!button) return;
    button->onClick().addListener([self, operation] {
      if (SpeechDemo* panel = self.get()) (panel->*operation)();
    });
  };
  bind(buttonInit, &SpeechDemo::InitEngine);
  bind(buttonStart, &SpeechDemo::StartEngine);
  bind(buttonStop, &SpeechDemo::StopEngine);
}

void SpeechDemo::Listen() {
  engine::Ref<SpeechDemo> self(this);
  SpeechService::SetOnAsrResultCallback([self](const AsrResult& result) {
    if (SpeechDemo* panel = self.get()) panel->OnAsrResult(result);
  });
  SpeechService::SetOnSpeechErrorCallback([self](const SpeechError& error) {
    if (!self) return;
    engine::Log::info(fmt::format("SpeechError :Code={}, Message={}, SessionId={}", error.Code, error.Message,
                                  error.SessionId));
  });
}

void SpeechDemo::onDestroyed() {
  // Clears the pointer only when it is this panel's own, so that a panel created later keeps its
  // place.
  if (Ins == this) Ins = nullptr;
}

void SpeechDemo::OnAsrResult(const AsrResult& result) {
  engine::Log::info(fmt::format("text={} isFinal={}", result.Text, boolText(result.IsFinalResult)));
  Show(fmt::format("[{}]{}", boolText(result.IsFinalResult), result.Text));
  // Interim results end here; only a final text is searched for the phrases.
  if (!result.IsFinalResult) return;
  // The message replaces the text shown just above. The start phrase is looked for first, so a
  // text with both phrases shows the start message.
  if (result.Text.find("开始录制") != std::string::npos)
    Show("程序开始录制！");
  else if (result.Text.find("停止录制") != std::string::npos)
    Show("程序停止录制！");
}

void SpeechDemo::InitEngine() {
  AsrEngineInitResult result = SpeechService::InitAsrEngine();
  if (result == AsrEngineInitResult::Success) {
    // Set on success and not cleared by a later failure, so one success opens StartEngine and
    // StopEngine for the life of the panel.
    inited = true;
    engine::Log::info("Init engine successfully.");
    Show("Init successfully");
    return;
  }
  std::string_view name = asrEngineInitResultName(result);
  engine::Log::info(fmt::format("Init ASR Engine failed :{}", name));
  Show(fmt::format("init failed {}", name));
}

void SpeechDemo::StartEngine() {
  if (!inited) {
    engine::Log::info("Please init before start ASR");
    Show("Please init engine first");
    return;
  }
  bool autoStop = toggleAutoStop && toggleAutoStop->isOn();
  bool showPunctual = toggleShowPunctual && toggleShowPunctual->isOn();
  // A missing field, an empty one and one that is not a plain number all pass 0.
  int maxDuration = inputMaxDuration ? parseInt32(inputMaxDuration->text()) : 0;
  SpeechService::StartAsr(autoStop, showPunctual, maxDuration);
  engine::Log::info(fmt::format("engine started, {}, {}, {}", boolText(autoStop), boolText(showPunctual), maxDuration));
}

void SpeechDemo::StopEngine() {
  if (!inited) {
    engine::Log::info("Please init before start ASR");
    Show("Please init engine first");
    return;
  }
  SpeechService::StopAsr();
  engine::Log::info("engine stopped");
}

void SpeechDemo::Show(std::string text) {
  if (textAsrResult) textAsrResult->setText(std::move(text));
}
