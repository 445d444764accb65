#pragma once
// The collection session as the user sees it: one collect button that starts and stops a
// recording, the clock of the running recording, the headset's serial number, and a continue mode
// in which a stopped recording is followed by the next one a second later. The collect button, the
// voice commands and the upload start and stop recordings through here; opening a recording is the
// recorder's (RecordRGBMP4.StartRecordData), closing it is done by the recorder's own controls.
//
// Session states: Idle -> (StartRecord) Opening -> one frame later (or, when the recording waits
// for the next second to open, once it is open) Recording -> (StopRecord) Idle,
// or (StopRecordAndSave) Stopped with a start pending 1 s later. At most one start is pending at any
// time: every stop and every start drops the check an earlier stop left behind.
//
// Main thread only.
#include <cstdint>
#include <string>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "engine/panels/Button.h"
#include "engine/panels/Text.h"
#include "tracking/CoroutineUtils.h"

class CollectSetting : public engine::Component {
  ENGINE_COMPONENT(CollectSetting)
 public:
  static inline CollectSetting* Ins = nullptr;
  // Folder names take this in place of a serial number that is not one plain path segment.
  static constexpr const char* kUnknownSerial = "UnknownSN";
  static constexpr float kContinueDelay = 1.0f;

  // Set in the scene.
  engine::Ref<engine::Button> StartCollect;
  engine::Ref<engine::SceneObject> ShowStartRecord;
  engine::Ref<engine::SceneObject> ShowStopRecord;
  engine::Ref<engine::Text> timeFrame;
  engine::Ref<engine::Text> SNShow;

  // Seconds of game time since the running recording's panel switch; kept after a stop until the
  // next switch, so that the recorder can read the length when it closes the recording.
  float recordTime = 0.0f;
  bool isCollecting = false;
  std::string SN;
  bool isContinueCollect = false;

  CollectSetting() = default;
  // The pending checks and routines belong to this one panel.
  CollectSetting(const CollectSetting&) = delete;
  CollectSetting& operator=(const CollectSetting&) = delete;

  static void describe(engine::OperationTable<CollectSetting>& ops);

  void StartCollectMethod();
  void StartRecord();
  void StopRecord();
  void StopRecordAndSave();
  void JudgeStartOrStop();

  // recordTime as accumulated, in double: a float sum of 1/60 s steps drifts over a long session.
  double recordSeconds() const { return recordSeconds_; }

  // `raw` when it is one plain path segment, otherwise kUnknownSerial (logged).
  static std::string SafeSerial(const std::string& raw);

 protected:
  void onCreated() override;
  void onStart() override;
  void onFrame() override;
  void onDestroyed() override;

 private:
  // One frame after the start, or once a start that waits for the next second has opened; not at
  // all when no recording opened since `openedBefore` was counted.
  engine::Routine SwitchToRecording(std::uint64_t openedBefore);
  void Stop(bool continueCollect);
  void ShowFaces(bool recording);
  static void ClearUploadFlags();
  void CancelStopCheck();

  double recordSeconds_ = 0.0;
  engine::RoutineHandle switch_;
  CoroutineUtils::WaitHandle stopCheck_;
};
