#pragma once
// A timed microphone capture into memory, without a file: it runs until `currentDuration` seconds
// of game time have passed or StopRecording is called. Nothing in the application starts it; it is
// offered to scene controls.
#include <memory>
#include <string>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "platform/AudioClip.h"
#include "platform/AudioPlayer.h"

class HeadsetAudioRecorder2 : public engine::Component {
  ENGINE_COMPONENT(HeadsetAudioRecorder2)
 public:
  static HeadsetAudioRecorder2* Ins;

  float minDuration = 60.0f;
  float maxDuration = 600.0f;
  float updateInterval = 0.1f;
  float currentDuration = 600.0f;
  engine::Ref<AudioPlayer> audioSource;
  std::shared_ptr<AudioClip> recordedClip;
  bool isRecording = false;
  bool isPlaying = false;
  std::string microphoneDevice;
  float recordingStartTime = 0.0f;
  float actualRecordedDuration = 0.0f;

  static void describe(engine::OperationTable<HeadsetAudioRecorder2>& ops);

  void StartRecording();
  void StopRecording();

 protected:
  void onCreated() override;
  void onStart() override;
  void onDestroyed() override;

 private:
  engine::Routine timer();
  engine::RoutineHandle timer_;
};
