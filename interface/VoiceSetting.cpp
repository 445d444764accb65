/*
 * Starts speech recognition by itself a set delay after the panel starts, and turns spoken phrases
 * into starting and stopping a recording. onStart registers the handlers through Init, initialises
 * the engine and schedules RepeatingStart. Results then come in through OnAsrResult: interim ones
 * become captions, final ones go to VoiceCollect, which drives CollectSetting. The buttons offer
 * the same engine by hand, guarded by inited. onDestroyed undoes the registration and stops
 * recognition.
 */
#include "interface/VoiceSetting.h"

#include <charconv>

#include <fmt/format.h>

#include "engine/Log.h"
#include "platform/CoreService.h"
#include "platform/RuntimePermissions.h"
#include "platform/SpeechService.h"
#include "tracking/CollectSetting.h"

namespace {

// Looked for anywhere inside a final text, so words around the phrase do not matter.
constexpr const char* kStartPhrase = "开始录制";
constexpr const char* kStopPhrase = "停止录制";

const char* boolText(bool value) { return value ? "True" : "False"; }

// The whole text as a signed 32-bit number, or 0.
int parseInt32(const std::string& text) {
  int value = 0;
  // from_chars stops at the first character it cannot use, so the end must be checked too: "30s"
  // would otherwise pass as 30. A number beyond the range, such as 2147483648, is reported through
  // ec.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

}  // namespace

void VoiceSetting::describe(engine::OperationTable<VoiceSetting>& ops) {
  ops.add("InitEngine", &VoiceSetting::InitEngine)
      .add("StartEngine", &VoiceSetting::StartEngine)
      .add("StopEngine", &VoiceSetting::StopEngine)
      .add("RepeatingStart", &VoiceSetting::RepeatingStart)
      .add("VoiceMethod", &VoiceSetting::VoiceMethod)
      .add("VoiceCollect", &VoiceSetting::VoiceCollect);
}

void VoiceSetting::onCreated() { Ins = this; }

// Init comes first, so that the handlers are in place before the engine can report anything. The
// delayed start is scheduled whatever the initialisation answered; inited only guards the buttons.
void VoiceSetting::onStart() {
  Init();
  if (SpeechService::InitAsrEngine() == AsrEngineInitResult::Success) inited = true;
  invoke("RepeatingStart", kAutoStartDelay);
}

// Goes on to register the handlers without looking at the user's answer to the permission
// requests. Meant to run once per panel: each run adds another listener to each button.
void VoiceSetting::Init() {
  CoreService::Initialize();
  if (!RuntimePermissions::HasUserAuthorizedPermission(RuntimePermissions::RECORD_AUDIO)) {
    RuntimePermissions::RequestUserPermission(RuntimePermissions::RECORD_AUDIO);
    engine::Log::error("Requesting microphone permission");
  }
  if (!RuntimePermissions::HasUserAuthorizedPermission(RuntimePermissions::WRITE_EXTERNAL_STORAGE)) {
    RuntimePermissions::RequestUserPermission(RuntimePermissions::WRITE_EXTERNAL_STORAGE);
    engine::Log::error("Requesting write permission");
  }

  // The service keeps the handlers after this panel is gone; they check that it still lives.
  engine::Ref<VoiceSetting> self(this);
  SpeechService::SetOnAsrResultCallback([self](const AsrResult& result) {
    if (VoiceSetting* panel = self.get()) panel->OnAsrResult(result);
  });
  SpeechService::SetOnSpeechErrorCallback([self](const SpeechError& error) {
    if (VoiceSetting* panel = self.get()) panel->OnSpeechError(error);
  });
  // Tells onDestroyed that there is something to undo; a panel destroyed before its start leaves
  // the service's handlers alone.
  registered_ = true;

  auto bind = [self](engine::Ref<engine::Button>& button, void (VoiceSetting::*operation)()) {
    if (!button) return;
    button->onClick().addListener([self, operation] {
      if (VoiceSetting* panel = self.get()) (panel->*operation)();
    });
  };
  bind(buttonInit, &VoiceSetting::InitEngine);
  bind(buttonStart, &VoiceSetting::StartEngine);
  bind(buttonStop, &VoiceSetting::StopEngine);
}

void VoiceSetting::onDestroyed() {
  // Drops a RepeatingStart that is still waiting, which would otherwise start recognition after
  // the panel has gone.
  cancelAllInvokes();
  stopAllRoutines();
  // Recognition would go on feeding a panel that no longer exists, and the service would keep
  // handlers that point at it.
  if (registered_) {
    // The handlers go before the stop, so that a last result caused by stopping no longer reaches
    // this panel.
    SpeechService::SetOnAsrResultCallback(nullptr);
    SpeechService::SetOnSpeechErrorCallback(nullptr);
    SpeechService::StopAsr();
    registered_ = false;
  }
  if (Ins == this) Ins = nullptr;
}

// Passes what StartEngine would pass with both toggles off and no duration entered, and does not
// look at inited.
void VoiceSetting::RepeatingStart() { SpeechService::StartAsr(false, false, 0); }

void VoiceSetting::VoiceMethod() { SpeechService::StartAsr(false, false, 0); }

void VoiceSetting::OnAsrResult(const AsrResult& result) {
  if (result.IsFinalResult) {
    // A final text is not shown itself; the last caption stays on the label unless VoiceCollect
    // finds a phrase.
    VoiceCollect(result.Text);
    return;
  }
  // An empty interim text clears the label instead of leaving the caption's prefix alone on it.
  Show(result.Text.empty() ? std::string() : "实时字幕：" + result.Text);
}

// Acts on at most one phrase per text. The start phrase is tested first, so a text holding both
// starts a recording and does not stop one. A text with neither changes nothing.
void VoiceSetting::VoiceCollect(const std::string& text) {
  if (text.find(kStartPhrase) != std::string::npos) {
    Show("程序开始录制！");
    // Ins is null when no session exists; the request is then logged and dropped, not kept for
    // later.
    if (CollectSetting::Ins) CollectSetting::Ins->StartRecord();
    else engine::Log::error("[VoiceSetting] No collection session in the scene: the recording cannot start");
    return;
  }
  if (text.find(kStopPhrase) != std::string::npos) {
    Show("程序停止录制！");
    if (CollectSetting::Ins) CollectSetting::Ins->StopRecord();
    else engine::Log::error("[VoiceSetting] No collection session in the scene: the recording cannot stop");
  }
}

void VoiceSetting::OnSpeechError(const SpeechError& error) {
  // The record's own fields: its type name alone would not say what went wrong.
  engine::Log::info(fmt::format("SpeechError :Code={}, Message={}, SessionId={}", error.Code, error.Message,
                                error.SessionId));
}

void VoiceSetting::InitEngine() {
  // Only a fresh success counts: a second initialisation answers AlreadyInitialized, which the
  // panel shows as the failure it reports.
  AsrEngineInitResult result = SpeechService::InitAsrEngine();
  if (result == AsrEngineInitResult::Success) {
    inited = true;
    engine::Log::info("Init engine successfully.");
    Show("Init successfully");
    return;
  }
  std::string_view name = asrEngineInitResultName(result);
  engine::Log::info(fmt::format("Init ASR Engine failed :{}", name));
  Show(fmt::format("init failed {}", name));
}

void VoiceSetting::StartEngine() {
  // inited may already be true from onStart, so the init button need not be pressed first.
  if (!inited) {
    engine::Log::info("Please init before start ASR");
    Show("Please init engine first");
    return;
  }
  bool autoStop = toggleAutoStop && toggleAutoStop->isOn();
  bool showPunctual = toggleShowPunctual && toggleShowPunctual->isOn();
  // "30" passes 30; a missing field or a text such as "30s" passes 0, the same value the automatic
  // start uses.
  int maxDuration = inputMaxDuration ? parseInt32(inputMaxDuration->text()) : 0;
  SpeechService::StartAsr(autoStop, showPunctual, maxDuration);
  engine::Log::error(fmt::format("engine started, {}, {}, {}", boolText(autoStop), boolText(showPunctual), maxDuration));
}

void VoiceSetting::StopEngine() {
  if (!inited) {
    engine::Log::info("Please init before start ASR");
    Show("Please init engine first");
    return;
  }
  SpeechService::StopAsr();
  engine::Log::info("engine stopped");
}

void VoiceSetting::Show(std::string text) {
  // The label is optional: without one the text is dropped and the caller goes on.
  if (textAsrResult) textAsrResult->setText(std::move(text));
}
