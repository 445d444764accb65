#pragma once
// Records the headset microphone during a collection session and writes it as a WAV file (PCM,
// 16-bit, mono, 44100 Hz, 44-byte header) into the current recording's folder, named after the
// recording's start time. The sound goes into a looping capture of MaxRecordTime seconds; the file
// is written after the stop, on a thread of its own (WavFileSaver), so that the stop's frame does
// not wait for the disk; until it is written the recording's audio is still being saved
// (SavePending), and a quit or the component's end waits for it. A recording longer than the ring
// keeps its last MaxRecordTime seconds, in order. Once the recorder has closed the recording, its
// audio is not started again.
//
// So that a crash loses no more than the last frame's sound, the samples also go, as they arrive,
// to "AudioRecord_" + start time + ".pcm" beside the WAV (16-bit little-endian mono, no header).
// A stop that saved the WAV removes it; a recording that never reached its stop (the process was
// killed, or quit while recording) gets its WAV rebuilt from it at the next start, with its last
// MaxRecordTime seconds as the stop would have kept, and the side file then goes.
//
// Main thread only (but the file's write). The start does not block: the wait for the first
// samples is polled once per frame, for at most 10 s. A start while the recording waits for the
// next second to open (see RecordRGBMP4) begins once it is open, in its folder, and not at all when
// it never opens.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "platform/AudioClip.h"
#include "tracking/WavFileSaver.h"

class HeadsetAudioRecorder : public engine::Component {
  ENGINE_COMPONENT(HeadsetAudioRecorder)
 public:
  static HeadsetAudioRecorder* Ins;
  static constexpr int SampleRate = 44100;
  static constexpr int Channels = 1;
  static constexpr int BitDepth = 16;
  // How long the start waits for the capture's first samples.
  static constexpr double kFirstSamplesTimeout = 10.0;

  std::shared_ptr<AudioClip> recordingClip;
  bool isRecording = false;
  int currentFramePosition = 0;
  std::string fileName;
  std::string filePath;
  int MaxRecordTime = 600;

  static void describe(engine::OperationTable<HeadsetAudioRecorder>& ops);

  void StartRecording();
  // The path of the file being saved (as the recording descriptor names it), or an empty text when
  // there is nothing to save. The file is written after the return; a failure is logged when the
  // main thread learns of it.
  std::string StopRecordingAndSave();
  // Whether a WAV handed over by a stop is not yet written.
  bool SavePending() const;
  // Returns once every WAV handed over so far is written (or failed), with its outcome reported.
  void WaitForSaves();
  bool IsRecording() const { return isRecording; }
  float GetRecordingVolume();
  // Writes a WAV file of the first `sampleCount` samples; throws on a file error, after closing
  // the file, with the system's reason as its text.
  static void SaveWAV(const std::string& filePath, std::span<const float> samples, int sampleCount);
  // Writes the WAV of the samples of every side file under Download/ that no stop removed, then
  // removes the side file; each one rebuilt is logged. Called when the recorder starts.
  void RebuildUnsavedRecordings();
  // The side file's name for a WAV's name.
  static std::string UnsavedSamplesFile(const std::string& wavFile);
  void CheckMicrophonePermission();
  void RequestMicrophonePermission();

  // True from a start that found a microphone until its first samples arrive or the wait ends.
  bool isStarting() const { return starting_; }

 protected:
  void onCreated() override;
  void onStart() override;
  void onFrame() override;
  void onQuit() override;
  void onDestroyed() override;

 private:
  // Logs the saves that failed since it was last asked.
  void reportSaves();

  engine::Routine waitForFirstSamples();
  // Starts once the take that waits for the next second is open; not at all when it never opens.
  engine::Routine waitForRecordingOpen(std::uint64_t openedBefore);
  void beginRecording();

  // The side file: opened when the recording begins, appended every frame, closed at the stop.
  void openUnsaved();
  void spillUpTo(int position);
  void closeUnsaved();

  int unsavedFd_ = -1;
  int spilledPosition_ = 0;
  std::vector<float> spillSamples_;
  std::vector<char> spillBytes_;

  bool starting_ = false;
  engine::RoutineHandle startWait_;
  // While a start follows a take that waits for the next second to open.
  engine::RoutineHandle openWait_;
  int lastPosition_ = 0;
  bool wrapped_ = false;

  // Made at the first save.
  std::unique_ptr<WavFileSaver> saver_;
};
