#pragma once
// The recording component, which also drives the fixed 60 Hz tick: once per rendered frame it turns
// the real time that has passed into whole ticks of 1/60 s, and every tick samples, encodes the
// tracking record, sends it as one datagram and, while a recording is open, appends the same text
// as one line of the tracking file.
//
// A recording: StartRecordData makes the session folder "/sdcard/Download/" + task id + "/" +
// start time + "-" + serial number, opens the tracking file "trackingData_" + start time + ".txt"
// in it for appending, writes the header line and fills the recording descriptor; from then on
// every tick appends its record. StartRecord copies the camera parameter file beside it and starts
// the camera video; StopRecord closes the tracking file, stops the video and adds the recording's
// row to the database. A line that cannot be written (a full storage) is logged once and closes
// the recording in the same way; the stream goes on.
//
// A start either opens the whole recording or changes nothing: a folder that cannot be made, a
// file that cannot be opened or a header that cannot be written is logged, the recording that was
// open (if any) goes on, and the descriptor keeps describing it.
//
// No take opens another take's files. The names carry the start time to the second, so a start
// in the same second as the take before (or whose folder an earlier run left) waits, logged, for
// the next second and opens then; meanwhile the take that was open goes on, and a video or audio
// start follows the waiting take. A take replaced by a new one is closed with its row, as a stop
// closes it.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Scene.h"
#include "tracking/EnterpriseAPI_RGB.h"
#include "tracking/TrackingData.h"

class RecordRGBMP4 : public engine::Component {
  ENGINE_COMPONENT(RecordRGBMP4)
 public:
  static constexpr float SEND_INTERVAL = 1.0f / 60.0f;
  static constexpr float MAX_ACCUM = 0.2f;
  static constexpr std::size_t kBuilderCapacity = 65536;

  static constexpr const char* kTaskConfigFile = "/sdcard/Documents/TaskConfig.txt";
  static constexpr const char* kDownloadFolder = "/sdcard/Download/";
  static constexpr const char* kOtherTask = "Other";
  static constexpr const char* kCameraParamsFile = "/sdcard/Documents/camera_params.json";

  static RecordRGBMP4* Ins;

  // The collection task's id read at start, or "Other".
  std::string taskId;
  // The colour camera adapter (set in the scene; the adapter's Ins when unset).
  engine::Ref<EnterpriseAPI_RGB> enterpriseAPI;

  RecordRGBMP4();
  RecordRGBMP4(const RecordRGBMP4&) = delete;
  RecordRGBMP4& operator=(const RecordRGBMP4&) = delete;

  static void describe(engine::OperationTable<RecordRGBMP4>& ops);

  // The sampler's mode and hand switches, for controls that reach them through this component.
  void SetTrackingType(Robot::TrackingData::TrackingType type) { Robot::TrackingData::SetTrackingType(type); }
  void SetHandTrackingOn(bool on) { Robot::TrackingData::SetHandTrackingOn(on); }

  // Opens a new recording; true when it is open, or waits for the next second to open (see
  // isStartPending). A recording already open is closed, with its row, once the new one is open.
  bool StartRecordData();
  // Copies the camera parameter file into the session folder and starts the camera video; refused
  // (with a warning) once the recording is closed, so that its video is never taken again. While a
  // start waits for the next second, the video starts with that recording.
  void StartRecord();
  // Closes the tracking file, stops the camera video and, when a recording was open, adds its row.
  // A start still waiting for the next second is dropped: the stop came after it.
  void StopRecord();
  // A start waits for the next second, so that its names are not those of the take before.
  bool isStartPending() const { return _startPending; }
  // How many recordings were opened since the component was created.
  std::uint64_t recordingsOpened() const { return _recordingsOpened; }
  // Copies `source` over `target` (paths as the headset names them); errors are logged.
  void CopyFile(const std::string& source, const std::string& target);

  Robot::TrackingData& trackingData() { return *_trackingData; }
  std::int32_t frameSeq() const { return _frameSeq; }
  float sendAccum() const { return _sendAccum; }
  // The text of the last tick's record.
  const std::string& lastRecord() const { return _reusableJsonStringBuilder; }
  // Whether ticks are appending lines to a tracking file now.
  bool isRecordingTracking() const { return _recordTrackingData && _writer.is_open(); }

  // `text` as the body of a JSON string: '"' and '\' escaped, \b \f \n \r \t, and every other
  // character outside printable ASCII as \u and four upper-case hex digits of its UTF-16 code
  // units. A byte that is not part of valid UTF-8 is written as \uFFFD.
  static std::string EscapeJson(std::string_view text);

  // The body-tracking health check, once per rendered frame after the ticks: a state found lost at
  // MAX_LOST_CHECKS checks in a row, _trackingHealthCheckInterval apart, in Body mode restarts body
  // tracking, after which the check pauses for RECOVERY_COOLDOWN seconds.
  static constexpr std::int32_t MAX_LOST_CHECKS = 3;
  static constexpr float RECOVERY_COOLDOWN = 15.0f;
  void CheckBodyTrackingHealth();
  void TriggerBodyTrackingRecovery();

  // The wall clock the recording names are read from; null goes back to the system clock (tests).
  using WallClock = std::chrono::system_clock::time_point (*)();
  static void SetWallClock(WallClock clock);

 protected:
  void onCreated() override;
  void onStart() override;
  void onFrame() override;
  void onDestroyed() override;

 private:
  friend struct RecordRGBMP4TestAccess;

  // The names of one recording, all from one reading of the clock.
  struct SessionNames {
    std::string timeFolder;  // "yyyy-MM-dd-HH-mm-ss"
    std::string day;         // "yyyyMMdd"
    std::string serial;
    std::string folderPath;  // with the final "/"
  };

  // One tick: sample, encode with the running sequence number, send, write the file line.
  void Tick();
  void CloseAfterFailedLine();
  void RequestStorageAccess();
  void ReadTaskId();
  // Opens the recording now, or makes it wait when its start time's names are taken; false when it
  // failed (logged).
  bool OpenOrWait();
  // Once per frame while a start waits: opens it when the clock has reached another second.
  void OpenWaitingStart();
  bool OnStartRecordTracking(const SessionNames& names);
  // The open recording's row, with the panel clock's length.
  void AddRecordingRow();
  std::string HeaderLine(const std::string& serial) const;
  EnterpriseAPI_RGB* camera() const;

  std::unique_ptr<Robot::TrackingData> _trackingData;
  std::string _reusableJsonStringBuilder;
  float _sendAccum = 0.0f;
  std::int32_t _frameSeq = 0;
  bool _recordTrackingData = false;
  std::ofstream _writer;
  float _trackingHealthCheckInterval = 0.0f;
  float _lastTrackingHealthCheckTime = 0.0f;
  std::int32_t _consecutiveTrackingLostChecks = 0;
  float _recoveryCooldownEndTime = 0.0f;
  // The serial number the open recording's folder carries; its row carries the same.
  std::string _recordingSerial;
  // The start time of the last recording opened: the next one may not have it.
  std::string _lastTimeFolder;
  bool _startPending = false;
  // The second of the start time the waiting start found taken; it opens once the clock reads
  // another.
  std::chrono::sys_seconds _pendingSecond{};
  bool _videoAfterOpen = false;
  std::uint64_t _recordingsOpened = 0;
};
