// The collection session part of the scene: the session panel with its collect button and clock,
// the recorder's own controls for the video and for closing a recording, and the bootstrap.
//
//   Canvas/Collect                          CollectSetting
//   Canvas/Collect/StartCollect             button: StartCollectMethod (start, or stop while
//                                           recording), guarded 2 s after a click (RecordEvent)
//   Canvas/Collect/StartCollect/ShowStartRecord   face shown while idle
//   Canvas/Collect/StartCollect/ShowStopRecord    face shown while recording
//   Canvas/Collect/TimeFrame                the clock of the running recording (HH:MM:SS)
//   Canvas/Collect/SNShow                   the headset's serial number
//   Canvas/Collect/StopRecordAndSave        button: the continue-mode stop (next recording 1 s later)
//   Canvas/Collect/StartVideo               button: RecordRGBMP4.StartRecord (camera parameters
//                                           copied beside the recording, video started)
//   Canvas/Collect/StopRecord               button: RecordRGBMP4.StopRecord (closes the tracking
//                                           file, stops the video, adds the recording's row)
//   ScenesManager                           the bootstrap (frame timing, memory check, enterprise
//                                           service, serial number, tracker events)
#include "app/SceneParts.h"
#include "engine/panels/Button.h"
#include "engine/panels/Image.h"
#include "engine/panels/Text.h"
#include "tracking/CollectSetting.h"
#include "tracking/EnterpriseAPI_RGB.h"
#include "tracking/RecordEvent.h"
#include "tracking/RecordRGBMP4.h"
#include "tracking/ScenesManager.h"

using namespace engine;

namespace SceneParts {

void buildSession(Scene& scene, const AppOptions& options);

namespace {

template <class C, class R>
Button& onClick(Scene& scene, SceneObject& panel, const char* name, C* target, R (C::*operation)()) {
  auto& button = scene.create(name, &panel).addComponent<Button>();
  button.onClick().addListener([ref = Ref<C>(target), operation] {
    if (C* c = ref.get()) (c->*operation)();
  });
  return button;
}

}  // namespace

void buildSession(Scene& scene, const AppOptions& /*options*/) {
  SceneObject& canvas = *scene.find("Canvas");
  SceneObject& panel = scene.create("Collect", &canvas);

  SceneObject& collectObject = scene.create("StartCollect", &panel);
  auto& collect = collectObject.addComponent<Button>();
  SceneObject& startFace = scene.create("ShowStartRecord", &collectObject);
  startFace.addComponent<Image>();
  SceneObject& stopFace = scene.create("ShowStopRecord", &collectObject);
  stopFace.addComponent<Image>();
  stopFace.setActive(false);
  collectObject.addComponent<RecordEvent>();

  auto& clock = scene.create("TimeFrame", &panel).addComponent<Text>();
  clock.setText(ScenesManager::SecondsToHMS(0.0f));
  auto& serial = scene.create("SNShow", &panel).addComponent<Text>();

  auto& session = panel.addComponent<CollectSetting>();
  session.StartCollect = &collect;
  session.ShowStartRecord = &startFace;
  session.ShowStopRecord = &stopFace;
  session.timeFrame = &clock;
  session.SNShow = &serial;
  onClick(scene, panel, "StopRecordAndSave", &session, &CollectSetting::StopRecordAndSave);

  // The recorder is the tick component of the tracking part; its own controls sit on this panel.
  if (auto* recorder = scene.findComponent<RecordRGBMP4>(true)) {
    if (!recorder->enterpriseAPI) recorder->enterpriseAPI = scene.findComponent<EnterpriseAPI_RGB>(true);
    onClick(scene, panel, "StartVideo", recorder, &RecordRGBMP4::StartRecord);
    onClick(scene, panel, "StopRecord", recorder, &RecordRGBMP4::StopRecord);
  }

  scene.create("ScenesManager").addComponent<ScenesManager>();
}

}  // namespace SceneParts
