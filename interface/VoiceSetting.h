#pragma once
// Voice control of the collection session: continuous speech recognition through the platform's
// speech service, started by itself 2 s after set-up, a live caption of what is heard so far, and
// on every final result that contains "开始录制" or "停止录制" the session's StartRecord or
// StopRecord, as the collect button does (the start phrase wins when both occur). The panel's three
// buttons initialise the engine and start (with the panel's options) and stop recognition.
//
// Results and errors arrive on the main thread through the service's message pump.
#include <string>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "engine/panels/Button.h"
#include "engine/panels/InputField.h"
#include "engine/panels/Text.h"
#include "engine/panels/Toggle.h"
#include "platform/AsrTypes.h"

class VoiceSetting : public engine::Component {
  ENGINE_COMPONENT(VoiceSetting)
 public:
  static inline VoiceSetting* Ins = nullptr;
  static constexpr double kAutoStartDelay = 2.0;

  // Set in the scene.
  engine::Ref<engine::Button> buttonInit;
  engine::Ref<engine::Button> buttonStart;
  engine::Ref<engine::Button> buttonStop;
  engine::Ref<engine::Text> textAsrResult;
  engine::Ref<engine::Toggle> toggleAutoStop;
  engine::Ref<engine::Toggle> toggleShowPunctual;
  engine::Ref<engine::InputField> inputMaxDuration;
  bool inited = false;

  VoiceSetting() = default;
  // The service's callbacks point at this one panel.
  VoiceSetting(const VoiceSetting&) = delete;
  VoiceSetting& operator=(const VoiceSetting&) = delete;

  static void describe(engine::OperationTable<VoiceSetting>& ops);

  void InitEngine();
  void StartEngine();
  void StopEngine();
  void RepeatingStart();
  void VoiceMethod();
  void VoiceCollect(const std::string& text);

 protected:
  void onCreated() override;
  void onStart() override;
  void onDestroyed() override;

 private:
  void Init();
  void OnAsrResult(const AsrResult& result);
  void OnSpeechError(const SpeechError& error);
  void Show(std::string text);

  bool registered_ = false;
};
