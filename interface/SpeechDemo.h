#pragma once
// The speech test panel: the voice panel's buttons and options, set up when it is created, that
// only shows and logs what is heard ("[True]text"); it never starts or stops a recording and
// neither initialises the engine nor starts recognition by itself. The speech service has one
// slot per callback, so the panel hears results only while its handlers are the ones registered
// last (the voice control registers its own at its set-up).
#include <string>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "engine/panels/Button.h"
#include "engine/panels/InputField.h"
#include "engine/panels/Text.h"
#include "engine/panels/Toggle.h"
#include "platform/AsrTypes.h"

class SpeechDemo : public engine::Component {
  ENGINE_COMPONENT(SpeechDemo)
 public:
  static inline SpeechDemo* Ins = nullptr;

  engine::Ref<engine::Button> buttonInit;
  engine::Ref<engine::Button> buttonStart;
  engine::Ref<engine::Button> buttonStop;
  engine::Ref<engine::Text> textAsrResult;
  engine::Ref<engine::Toggle> toggleAutoStop;
  engine::Ref<engine::Toggle> toggleShowPunctual;
  engine::Ref<engine::InputField> inputMaxDuration;
  bool inited = false;

  SpeechDemo() = default;
  SpeechDemo(const SpeechDemo&) = delete;
  SpeechDemo& operator=(const SpeechDemo&) = delete;

  static void describe(engine::OperationTable<SpeechDemo>& ops);

  void InitEngine();
  void StartEngine();
  void StopEngine();

 protected:
  void onCreated() override;
  void onDestroyed() override;

 private:
  void Listen();
  void OnAsrResult(const AsrResult& result);
  void Show(std::string text);
};
