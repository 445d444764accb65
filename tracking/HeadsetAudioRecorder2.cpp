/*
 * Captures the microphone into an in-memory clip and ends the capture once a set stretch of game
 * time has passed. onStart picks the first listed device, StartRecording opens the capture on it
 * and starts the timer routine, and the timer calls StopRecording, the same method that callers
 * use to end early. isRecording ties these together: it turns a repeated start or stop into a
 * no-op and is the timer's loop condition.
 */
#include "tracking/HeadsetAudioRecorder2.h"

#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Time.h"
#include "platform/Microphone.h"
#include "platform/RuntimePermissions.h"

HeadsetAudioRecorder2* HeadsetAudioRecorder2::Ins = nullptr;

void HeadsetAudioRecorder2::describe(engine::OperationTable<HeadsetAudioRecorder2>& ops) {
  ops.add("StartRecording", &HeadsetAudioRecorder2::StartRecording).add("StopRecording", &HeadsetAudioRecorder2::StopRecording);
}

void HeadsetAudioRecorder2::onCreated() { Ins = this; }

void HeadsetAudioRecorder2::onStart() {
  AudioPlayer& player = object().addComponent<AudioPlayer>();
  player.playOnAwake = false;
  player.Stop();
  audioSource = &player;
  // The request is not waited for, so StartRecording checks the permission again.
  if (!RuntimePermissions::HasUserAuthorizedPermission(RuntimePermissions::RECORD_AUDIO)) {
    RuntimePermissions::RequestUserPermission(RuntimePermissions::RECORD_AUDIO);
    engine::Log::error("Requesting microphone permission");
  }
  const auto devices = Microphone::devices();
  if (devices.empty()) {
    engine::Log::error("No microphone detected");
    return;
  }
  microphoneDevice = devices.front();
}

void HeadsetAudioRecorder2::StartRecording() {
  if (isRecording) return;
  if (!RuntimePermissions::HasUserAuthorizedPermission(RuntimePermissions::RECORD_AUDIO)) {
    engine::Log::error("Microphone permission not granted");
    return;
  }
  try {
    // The earlier clip goes first, so a failed start leaves no old sound behind and isRecording
    // still false.
    recordedClip.reset();
    // The length is rounded up to whole seconds: 59.2 asks for 60, where a plain cast would give
    // 59. It comes from maxDuration while the timer stops on currentDuration, so change the two
    // together.
    recordedClip = Microphone::Start(microphoneDevice, false, static_cast<int>(std::ceil(maxDuration)), 44100);
    isRecording = true;
    recordingStartTime = static_cast<float>(engine::Time::gameTime());
    actualRecordedDuration = 0.0f;
    if (timer_) stopRoutine(timer_);
    timer_ = startRoutine(timer());
  } catch (const std::exception&) {
    engine::Log::error("Failed to start recording");
  }
}

engine::Routine HeadsetAudioRecorder2::timer() {
  const double start = engine::Time::gameTime();
  while (isRecording) {
    actualRecordedDuration = static_cast<float>(engine::Time::gameTime() - start);
    engine::Log::info(fmt::format("{}", actualRecordedDuration));
    // Checked once per updateInterval, so a stop at 600 s can come about 0.1 s late.
    if (actualRecordedDuration >= currentDuration) {
      StopRecording();
      co_return;
    }
    co_await engine::waitSeconds(updateInterval);
  }
}

void HeadsetAudioRecorder2::StopRecording() {
  if (!isRecording) return;
  try {
    Microphone::End(microphoneDevice);
    isRecording = false;
    if (timer_) stopRoutine(timer_);
    timer_ = {};
  } catch (const std::exception&) {
    engine::Log::error("Failed to stop recording");
  }
}

void HeadsetAudioRecorder2::onDestroyed() {
  if (isRecording) Microphone::End(microphoneDevice);
  if (isPlaying && audioSource) audioSource->Stop();
  recordedClip.reset();
  // A newer recorder may have taken Ins over in onCreated; it keeps it.
  if (Ins == this) Ins = nullptr;
}
