// Voice control and diagnostics:
//
//   DebugHelper                      DebugHelperManager: error-level log entries of every thread
//                                    to <data>//DebugHelper_<start time>.txt
//   Canvas/Voice                     VoiceSetting: "开始录制" / "停止录制" start and stop a recording
//   Canvas/Voice/Init, Start, Stop   buttons: initialise the engine, start with the options, stop
//   Canvas/Voice/AsrResult           the live caption and status
//   Canvas/Voice/AutoStop, ShowPunctual, MaxDuration   options of a manual start
//   Canvas/SpeechDemo/...            SpeechDemo, the speech test panel (same controls)
//   Canvas/VoiceCommand              HeadsetVoiceCommand: one listening for five command words
//   Canvas/VoiceCommand/Listen       button: start one listening
//   Canvas/VoiceCommand/Status, Recognized   the status line and the last recognised word
//   Canvas/Diagnostics               ShowFPS (FPS, Background) and FPSDisplay (StopwatchFPS)
//   MemoryLeakMonitor                heap samples, spike alarm, report
#include "app/AppOptions.h"
#include "app/SceneParts.h"
#include "app/VoiceConsole.h"
#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/panels/Button.h"
#include "engine/panels/Image.h"
#include "engine/panels/InputField.h"
#include "engine/panels/Text.h"
#include "engine/panels/Toggle.h"
#include "interface/DebugHelperManager.h"
#include "interface/FPSDisplay.h"
#include "interface/HeadsetVoiceCommand.h"
#include "interface/MemoryLeakMonitor.h"
#include "interface/ShowFPS.h"
#include "interface/SpeechDemo.h"
#include "interface/VoiceControl.h"
#include "interface/VoiceSetting.h"
#include "platform/SpeechService.h"

using namespace engine;

namespace SceneParts {

namespace {

// The controls both speech panels have.
template <class Panel>
void buildSpeechPanel(Scene& scene, SceneObject& canvas, const char* name) {
  SceneObject& object = scene.create(name, &canvas);
  auto& init = scene.create("Init", &object).addComponent<Button>();
  auto& start = scene.create("Start", &object).addComponent<Button>();
  auto& stop = scene.create("Stop", &object).addComponent<Button>();
  auto& caption = scene.create("AsrResult", &object).addComponent<Text>();
  auto& autoStop = scene.create("AutoStop", &object).addComponent<Toggle>();
  auto& punctual = scene.create("ShowPunctual", &object).addComponent<Toggle>();
  auto& maxDuration = scene.create("MaxDuration", &object).addComponent<InputField>();
  // The test panel sets itself up when it is created: its object wakes once the controls are set.
  object.setActive(false);
  auto& panel = object.addComponent<Panel>();
  panel.buttonInit = &init;
  panel.buttonStart = &start;
  panel.buttonStop = &stop;
  panel.textAsrResult = &caption;
  panel.toggleAutoStop = &autoStop;
  panel.toggleShowPunctual = &punctual;
  panel.inputMaxDuration = &maxDuration;
  object.setActive(true);
}

}  // namespace

void buildVoiceAndDiagnostics(Scene& scene, const AppOptions& /*options*/) {
  // First, so that the errors of the rest of the set-up reach the file.
  scene.create("DebugHelper").addComponent<DebugHelperManager>();

  SpeechService::attachToFrameLoop(Engine::current());
  SceneObject& canvas = *scene.find("Canvas");
  buildSpeechPanel<SpeechDemo>(scene, canvas, "SpeechDemo");
  // After the test panel: the speech service has one slot per callback, and the voice control's
  // handlers, registered at its set-up, are the ones that count.
  buildSpeechPanel<VoiceSetting>(scene, canvas, "Voice");

  SceneObject& commandPanel = scene.create("VoiceCommand", &canvas);
  auto& status = scene.create("Status", &commandPanel).addComponent<Text>();
  auto& recognized = scene.create("Recognized", &commandPanel).addComponent<Text>();
  auto& listen = scene.create("Listen", &commandPanel).addComponent<Button>();
  auto& command = commandPanel.addComponent<HeadsetVoiceCommand>();
  command.statusText = &status;
  command.recognizedText = &recognized;
  command.startListeningButton = &listen;
  commandPanel.addComponent<VoiceControl>();

  SceneObject& diagnostics = scene.create("Diagnostics", &canvas);
  auto& fpsLabel = scene.create("FPS", &diagnostics).addComponent<Text>();
  auto& background = scene.create("Background", &diagnostics).addComponent<Image>();
  auto& fps = diagnostics.addComponent<ShowFPS>();
  fps.fpsText = &fpsLabel;
  fps.backgroundImage = &background;
  auto& stopwatchLabel = scene.create("StopwatchFPS", &diagnostics).addComponent<Text>();
  diagnostics.addComponent<FPSDisplay>().fpsText = &stopwatchLabel;

  scene.create("MemoryLeakMonitor").addComponent<MemoryLeakMonitor>();

  VoiceConsole::registerCommands();
}

}  // namespace SceneParts
