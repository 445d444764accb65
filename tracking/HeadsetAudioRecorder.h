#pragma once
// Records the headset microphone during a collection session and writes it as a WAV file (PCM,
// 16-bit, mono, 44100 Hz, 44-byte header) into the current recording's folder, named after the
// recording's start time. The sound goes into a looping capture of MaxRecordTime seconds; the file
// is written at the stop. A recording longer than the ring keeps its last MaxRecordTime seconds, in
// order. Once the recorder has closed the recording, its audio is not started again.
//
// Main thread only. The start does not block: the wait for the first samples is polled once per
// frame, for at most 10 s.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "platform/AudioClip.h"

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
  // The saved file's path (as the recording descriptor names it), or an empty text when nothing
  // was written.
  std::string StopRecordingAndSave();
  bool IsRecording() const { return isRecording; }
  float GetRecordingVolume();
  // Writes a WAV file of the first `sampleCount` samples; throws on a file error, after closing
  // the file.
  static void SaveWAV(const std::string& filePath, std::span<const float> samples, int sampleCount);
  void CheckMicrophonePermission();
  void RequestMicrophonePermission();

  // True from a start that found a microphone until its first samples arrive or the wait ends.
  bool isStarting() const { return starting_; }

 protected:
  void onCreated() override;
  void onStart() override;
  void onFrame() override;
  void onDestroyed() override;

 private:
  engine::Routine waitForFirstSamples();
  void beginRecording();

  bool starting_ = false;
  engine::RoutineHandle startWait_;
  int lastPosition_ = 0;
  bool wrapped_ = false;
};
