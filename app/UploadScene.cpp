// The upload and collection-task part of the scene: the upload control with its three progress
// panels, the task list with its refresh button and rows, and the upload's hooks into the
// collection session (which lives in the tracking layer, above storage).
//
//   Canvas/Upload                           FTPManager (made by the storage part)
//   Canvas/Upload/UpLoad                    button: FTPManager.UpLoad
//   Canvas/Upload/DownLoad                  button: FTPManager.DownLoad (test control)
//   Canvas/Upload/Uploading_txt             progress panel of the tracking file (hidden until used):
//     .../Value                             its percentage ("37%")
//     .../Slider                            its bar, 0 to 100
//   Canvas/Upload/Uploading_mp4, Uploading_wav   the same for the video and the audio
//   Canvas/Task                             GetHTTPData, ReadCollectJson
//   Canvas/Task/httpCallback                the raw reply, or the error
//   Canvas/Task/GetTask                     button: fetch the list again
//   Canvas/Task/List/Content                the task rows (cloned from Canvas/Task/Row)
//   Canvas/Task/Row                         the row template (inactive): its button chooses the
//                                           task, its image turns green when chosen; Id, Name
#include "app/SceneParts.h"
#include "engine/panels/Button.h"
#include "engine/panels/Image.h"
#include "engine/panels/ScrollView.h"
#include "engine/panels/Slider.h"
#include "engine/panels/Text.h"
#include "storage/FTPManager.h"
#include "storage/GetHTTPData.h"
#include "storage/ReadCollectJson.h"
#include "storage/SetClickValue.h"
#include "storage/WriteDataToSqlite.h"
#include "tracking/CollectSetting.h"
#include "tracking/CoroutineUtils.h"
#include "tracking/EnterpriseAPI_RGB.h"
#include "tracking/HeadsetAudioRecorder.h"
#include "tracking/RecordRGBMP4.h"

using namespace engine;

namespace SceneParts {

void buildUpload(Scene& scene, const AppOptions& options);

namespace {

struct ProgressPanel {
  Ref<SceneObject> panel;
  Ref<Text> value;
  Ref<Slider> slider;
};

ProgressPanel progressPanel(Scene& scene, SceneObject& parent, const char* name) {
  SceneObject& panel = scene.create(name, &parent);
  auto& value = scene.create("Value", &panel).addComponent<Text>();
  value.setText("0%");
  auto& slider = scene.create("Slider", &panel).addComponent<Slider>();
  slider.setRange(0.0f, 100.0f);
  slider.setInteractable(false);
  panel.setActive(false);
  return {&panel, &value, &slider};
}

// The session's state as the upload asks for it; each is looked up when asked, so the order in
// which the parts of the scene are made does not matter.
void connectHooks(FTPManager& manager) {
  // A recording is closed once its tracking file is, its row is in the database and its WAV is
  // written: the upload deletes each file it has sent.
  manager.hooks.isRecordingOpen = [] {
    return (RecordRGBMP4::Ins && RecordRGBMP4::Ins->isRecordingTracking()) ||
           (WriteDataToSqlite::ins && WriteDataToSqlite::ins->RecordRowsPending()) ||
           (HeadsetAudioRecorder::Ins && HeadsetAudioRecorder::Ins->SavePending());
  };
  manager.hooks.isVideoBeingWritten = [] {
    const EnterpriseAPI_RGB* camera = EnterpriseAPI_RGB::Ins;
    if (!camera) return false;
    if (camera->isWrite.load()) return true;
    const auto writer = camera->videoWriter();
    return writer && writer->isRecording();
  };
  manager.hooks.isAudioCaptured = [] {
    const HeadsetAudioRecorder* audio = HeadsetAudioRecorder::Ins;
    return audio && (audio->IsRecording() || audio->isStarting());
  };
  manager.hooks.serialNumber = [] { return CollectSetting::Ins ? CollectSetting::Ins->SN : std::string(); };
  manager.hooks.judgeStartOrStop = [] {
    if (CollectSetting::Ins) CollectSetting::Ins->JudgeStartOrStop();
  };
  manager.hooks.waitTimeTodo = [](std::function<void()> callback, float seconds) {
    CoroutineUtils::WaitTimeTodo(std::move(callback), seconds);
  };
}

void buildUploadPanel(Scene& scene, SceneObject& canvas) {
  SceneObject* panel = scene.find("Canvas/Upload");
  if (!panel) panel = &scene.create("Upload", &canvas);
  FTPManager* manager = panel->getComponent<FTPManager>();
  if (!manager) manager = &panel->addComponent<FTPManager>();

  auto& upload = scene.create("UpLoad", panel).addComponent<Button>();
  upload.onClick().addListener([ref = Ref<FTPManager>(manager)] {
    if (ref) ref->UpLoad();
  });
  auto& download = scene.create("DownLoad", panel).addComponent<Button>();
  download.onClick().addListener([ref = Ref<FTPManager>(manager)] {
    if (ref) ref->DownLoad();
  });

  const ProgressPanel txt = progressPanel(scene, *panel, "Uploading_txt");
  const ProgressPanel mp4 = progressPanel(scene, *panel, "Uploading_mp4");
  const ProgressPanel wav = progressPanel(scene, *panel, "Uploading_wav");
  manager->Uploading_txt = txt.panel;
  manager->upload_txt_value = txt.value;
  manager->upload_txt_slider = txt.slider;
  manager->Uploading_mp4 = mp4.panel;
  manager->upload_mp4_value = mp4.value;
  manager->upload_mp4_slider = mp4.slider;
  manager->Uploading_wav = wav.panel;
  manager->upload_wav_value = wav.value;
  manager->upload_wav_slider = wav.slider;
  connectHooks(*manager);
}

void buildTaskPanel(Scene& scene, SceneObject& canvas) {
  SceneObject& panel = scene.create("Task", &canvas);
  auto& label = scene.create("httpCallback", &panel).addComponent<Text>();
  auto& refresh = scene.create("GetTask", &panel).addComponent<Button>();
  SceneObject& list = scene.create("List", &panel);
  SceneObject& content = scene.create("Content", &list);
  list.addComponent<ScrollView>().setContent(&content);

  SceneObject& row = scene.create("Row", &panel);
  row.setActive(false);
  row.addComponent<Button>();
  row.addComponent<Image>();
  auto& rowComponent = row.addComponent<SetClickValue>();
  rowComponent.text_id = &scene.create("Id", &row).addComponent<Text>();
  rowComponent.text_name = &scene.create("Name", &row).addComponent<Text>();

  auto& tasks = panel.addComponent<ReadCollectJson>();
  tasks.TaskParent = &content;
  tasks.TaskTemplate = &rowComponent;
  auto& request = panel.addComponent<GetHTTPData>();
  request.httpCallback = &label;
  request.GetTaskBtn = &refresh;
}

}  // namespace

void buildUpload(Scene& scene, const AppOptions& /*options*/) {
  SceneObject& canvas = *scene.find("Canvas");
  buildUploadPanel(scene, canvas);
  buildTaskPanel(scene, canvas);
}

}  // namespace SceneParts
