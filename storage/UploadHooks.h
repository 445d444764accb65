#pragma once
// What the upload needs to know of, and to ask from, the collection session, which lives in the
// tracking layer above storage. The app's scene assembly fills these in from the tracking
// components; each one is called on the main thread only. An empty hook counts as "no" (nothing is
// open, no serial number, nothing to start).
#include <functional>
#include <string>

struct UploadHooks {
  // Whether the recording the descriptor names is not yet closed: its tracking file still takes a
  // line every tick, its row is not yet in the database, or its WAV is still being written.
  std::function<bool()> isRecordingOpen;
  // Whether the camera video is still being written (frames queued or the file not finalised).
  std::function<bool()> isVideoBeingWritten;
  // Whether the microphone is still captured (or about to be) for the audio file.
  std::function<bool()> isAudioCaptured;
  // The headset's serial number, as the recording folders carry it.
  std::function<std::string()> serialNumber;
  // Asks the collection session whether to start the next recording (continue mode).
  std::function<void()> judgeStartOrStop;
  // Runs `callback` once, on the main thread, after `seconds` of game time (the delayed-callback
  // runner). When empty, the upload component waits on a routine of its own.
  std::function<void(std::function<void()> callback, float seconds)> waitTimeTodo;
};
