// The media part of the scene: the colour camera with its controls, the microphone recorders and
// the offline undistortion tool.
//
//   EnterpriseAPI_RGB                  the camera adapter (made by the tracking part when it is there,
//                                      else here with its overlay, HXR_CompositionLayer)
//   Canvas/Camera/Preview              button: StartPreview
//   Canvas/Camera/Release              button: Release (closes the camera)
//   Canvas/Camera/Mode                 drop-down: SetMode (LEFT, RIGHT, 3D, Interlace)
//   Canvas/Camera/RawData              drop-down: SetRawData (processed, raw)
//   AudioRecorder                      HeadsetAudioRecorder
//   Canvas/Audio/Start                 button: StartRecording
//   Canvas/Audio/StopAndSave           button: StopRecordingAndSave
//   AudioRecorder2                     HeadsetAudioRecorder2 (timed capture into memory)
//   VideoUndistortProcessor            VideoUndistortProcessor
//   Canvas/Undistort/Start             button: StartVideoProcessing
//   Canvas/Undistort/Status            its status text
//   Canvas/Undistort/Progress          its progress slider
#include "app/SceneParts.h"
#include "engine/panels/Button.h"
#include "engine/panels/Dropdown.h"
#include "engine/panels/Slider.h"
#include "engine/panels/Text.h"
#include "platform/HXR_CompositionLayer.h"
#include "tracking/EnterpriseAPI_RGB.h"
#include "tracking/HeadsetAudioRecorder.h"
#include "tracking/HeadsetAudioRecorder2.h"
#include "tracking/VideoUndistortProcessor.h"

using namespace engine;

namespace SceneParts {

namespace {

template <class C>
void onClick(Scene& scene, SceneObject& panel, const char* name, C* target, void (C::*operation)()) {
  auto& button = scene.create(name, &panel).addComponent<Button>();
  button.onClick().addListener([ref = Ref<C>(target), operation] {
    if (C* c = ref.get()) (c->*operation)();
  });
}

void buildCamera(Scene& scene, SceneObject& canvas) {
  // One adapter owns the camera: the tracking part may have made it already (the sampler reads its
  // capture size). Created, it opens the camera and starts frame delivery half a second later.
  auto* camera = scene.findComponent<EnterpriseAPI_RGB>(true);
  if (!camera) {
    SceneObject& cameraObject = scene.create("EnterpriseAPI_RGB");
    cameraObject.addComponent<HXR_CompositionLayer>();
    camera = &cameraObject.addComponent<EnterpriseAPI_RGB>();
  }

  SceneObject& panel = scene.create("Camera", &canvas);
  onClick(scene, panel, "Preview", camera, &EnterpriseAPI_RGB::StartPreview);
  onClick(scene, panel, "Release", camera, &EnterpriseAPI_RGB::Release);

  auto& mode = scene.create("Mode", &panel).addComponent<Dropdown>();
  mode.setOptions({"LEFT", "RIGHT", "3D", "Interlace"});
  mode.setValueWithoutNotify(static_cast<int>(camera->Mode));
  mode.onValueChanged().addListener([ref = Ref<EnterpriseAPI_RGB>(camera)](int index) {
    if (ref) ref->SetMode(index);
  });
  auto& raw = scene.create("RawData", &panel).addComponent<Dropdown>();
  raw.setOptions({"processed", "raw"});
  raw.setValueWithoutNotify(camera->camera_raw_data ? 1 : 0);
  raw.onValueChanged().addListener([ref = Ref<EnterpriseAPI_RGB>(camera)](int index) {
    if (ref) ref->SetRawData(index);
  });
}

void buildAudio(Scene& scene, SceneObject& canvas) {
  auto* recorder = &scene.create("AudioRecorder").addComponent<HeadsetAudioRecorder>();
  SceneObject& panel = scene.create("Audio", &canvas);
  onClick(scene, panel, "Start", recorder, &HeadsetAudioRecorder::StartRecording);
  auto& stop = scene.create("StopAndSave", &panel).addComponent<Button>();
  stop.onClick().addListener([ref = Ref<HeadsetAudioRecorder>(recorder)] {
    if (ref) ref->StopRecordingAndSave();
  });
  scene.create("AudioRecorder2").addComponent<HeadsetAudioRecorder2>();
}

void buildUndistortion(Scene& scene, SceneObject& canvas) {
  SceneObject& panel = scene.create("Undistort", &canvas);
  auto& status = scene.create("Status", &panel).addComponent<Text>();
  auto& progress = scene.create("Progress", &panel).addComponent<Slider>();
  SceneObject& toolObject = scene.create("VideoUndistortProcessor");
  toolObject.setActive(false);
  auto* tool = &toolObject.addComponent<VideoUndistortProcessor>();
  tool->statusText = &status;
  tool->progressSlider = &progress;
  toolObject.setActive(true);
  onClick(scene, panel, "Start", tool, &VideoUndistortProcessor::StartVideoProcessing);
}

}  // namespace

void buildMedia(Scene& scene, const AppOptions& /*options*/) {
  SceneObject& canvas = *scene.find("Canvas");
  buildCamera(scene, canvas);
  buildAudio(scene, canvas);
  buildUndistortion(scene, canvas);
}

}  // namespace SceneParts
