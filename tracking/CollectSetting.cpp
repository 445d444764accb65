#include "tracking/CollectSetting.h"
#include "engine/PrintableText.h"

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Time.h"
#include "platform/HXR_EnterpriseCamera.h"
#include "platform/HXR_EnterpriseDevice.h"
#include "storage/FTPManager.h"
#include "tracking/PathSegment.h"
#include "tracking/RecordRGBMP4.h"
#include "tracking/ScenesManager.h"

void CollectSetting::describe(engine::OperationTable<CollectSetting>& ops) {
  ops.add("StartCollectMethod", &CollectSetting::StartCollectMethod)
      .add("StartRecord", &CollectSetting::StartRecord)
      .add("StopRecord", &CollectSetting::StopRecord)
      .add("StopRecordAndSave", &CollectSetting::StopRecordAndSave)
      .add("JudgeStartOrStop", &CollectSetting::JudgeStartOrStop);
}

std::string CollectSetting::SafeSerial(const std::string& raw) {
  if (PathSegment::IsPlain(raw)) return raw;
  engine::Log::warning(fmt::format("[CollectSetting] Serial number \"{}\" is not a plain folder name; \"{}\" stands for it",
                                   engine::printable(raw), kUnknownSerial));
  return kUnknownSerial;
}

void CollectSetting::onCreated() {
  Ins = this;
  // The bootstrap binds the same service with a logging callback; this bind relies on nothing.
  HXR_Enterprise::InitEnterpriseService(false);
  HXR_Enterprise::BindEnterpriseService(nullptr);
  isCollecting = false;
}

void CollectSetting::onStart() {
  if (StartCollect)
    StartCollect->onClick().addListener([panel = engine::Ref<CollectSetting>(this)] {
      if (panel) panel->StartCollectMethod();
    });
  if (Ins) Ins->SN = SafeSerial(HXR_Enterprise::StateGetDeviceInfo(HXR_Enterprise::DeviceInfo::EQUIPMENT_SN, 0));
  if (SNShow) SNShow->setText(SN);
}

void CollectSetting::onFrame() {
  if (!isCollecting) return;
  recordSeconds_ += engine::Time::delta();
  recordTime = static_cast<float>(recordSeconds_);
  if (timeFrame) timeFrame->setText(ScenesManager::SecondsToHMS(recordTime));
}

void CollectSetting::onDestroyed() {
  // A check still pending finds the panel gone and does nothing.
  if (Ins == this) Ins = nullptr;
}

void CollectSetting::StartCollectMethod() {
  if (isCollecting)
    StopRecord();
  else
    StartRecord();
}

void CollectSetting::StartRecord() {
  // A start made while a continue-mode start is pending replaces it: the pending one would open
  // yet another recording a moment later.
  CancelStopCheck();
  RecordRGBMP4* recorder = RecordRGBMP4::Ins;
  if (!recorder) {
    engine::Log::error("[CollectSetting] No recorder (RecordRGBMP4) in the scene: the recording cannot start");
    return;
  }
  // A recording that could not be opened leaves the panel as it was; the recorder logged why.
  const std::uint64_t openedBefore = recorder->recordingsOpened();
  if (!recorder->StartRecordData()) return;
  stopRoutine(switch_);
  switch_ = startRoutine(SwitchToRecording(openedBefore));
}

engine::Routine CollectSetting::SwitchToRecording(std::uint64_t openedBefore) {
  co_await engine::nextFrame();
  // A recording that waits for the next second: the panel switches once it is open, and stays as
  // it was when it never opens.
  while (RecordRGBMP4::Ins && RecordRGBMP4::Ins->isStartPending()) co_await engine::nextFrame();
  switch_ = {};
  if (!RecordRGBMP4::Ins || RecordRGBMP4::Ins->recordingsOpened() == openedBefore) co_return;
  ShowFaces(true);
  recordSeconds_ = 0.0;
  recordTime = 0.0f;
  isCollecting = true;
  ClearUploadFlags();
}

void CollectSetting::StopRecord() {
  Stop(false);
  engine::Log::error("Stop Record Data");
}

void CollectSetting::StopRecordAndSave() { Stop(true); }

void CollectSetting::Stop(bool continueCollect) {
  isContinueCollect = continueCollect;
  // A start still waiting for its panel switch would show a recording after this stop.
  stopRoutine(switch_);
  switch_ = {};
  ShowFaces(false);
  isCollecting = false;
  ClearUploadFlags();
  // One check per stop, and only the latest: two checks falling due would open two recordings.
  CancelStopCheck();
  stopCheck_ = CoroutineUtils::WaitTimeTodo(
      [panel = engine::Ref<CollectSetting>(this)] {
        if (!panel) return;
        panel->stopCheck_ = {};
        if (panel->isContinueCollect) panel->StartRecord();
      },
      kContinueDelay);
}

void CollectSetting::JudgeStartOrStop() {
  if (isContinueCollect) StartRecord();
}

void CollectSetting::ShowFaces(bool recording) {
  if (ShowStartRecord) ShowStartRecord->setActive(!recording);
  if (ShowStopRecord) ShowStopRecord->setActive(recording);
}

void CollectSetting::ClearUploadFlags() {
  if (!FTPManager::ins) return;
  FTPManager::ins->isUploading_txt = false;
  FTPManager::ins->isUploading_mp4 = false;
  FTPManager::ins->isUploading_wav = false;
}

void CollectSetting::CancelStopCheck() {
  if (!stopCheck_) return;
  CoroutineUtils::StopCoroutine(stopCheck_);
  stopCheck_ = {};
}
