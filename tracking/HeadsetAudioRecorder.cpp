#include "tracking/HeadsetAudioRecorder.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Time.h"
#include "platform/Microphone.h"
#include "platform/RuntimePermissions.h"
#include "storage/FTPManager.h"
#include "tracking/RecordRGBMP4.h"

HeadsetAudioRecorder* HeadsetAudioRecorder::Ins = nullptr;

namespace {

// The default microphone: the capture starts on the first listed device, while the position and
// the end address the default one; the platform makes them the same device.
const std::string kDefaultDevice;

std::int16_t toPcm16(float sample) {
  if (std::isnan(sample)) return 0;
  const float clamped = sample < -1.0f ? -1.0f : (sample > 1.0f ? 1.0f : sample);
  return static_cast<std::int16_t>(clamped * 32767.0f);
}

void putLittleEndian(std::vector<char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

void putText(std::vector<char>& out, const char* text) { out.insert(out.end(), text, text + 4); }

}  // namespace

void HeadsetAudioRecorder::describe(engine::OperationTable<HeadsetAudioRecorder>& ops) {
  ops.add("StartRecording", &HeadsetAudioRecorder::StartRecording)
      .add("StopRecordingAndSave", &HeadsetAudioRecorder::StopRecordingAndSave)
      .add("IsRecording", &HeadsetAudioRecorder::IsRecording)
      .add("GetRecordingVolume", &HeadsetAudioRecorder::GetRecordingVolume);
}

void HeadsetAudioRecorder::onCreated() { Ins = this; }

void HeadsetAudioRecorder::onStart() { CheckMicrophonePermission(); }

void HeadsetAudioRecorder::CheckMicrophonePermission() {
  if (!RuntimePermissions::HasUserAuthorizedPermission(RuntimePermissions::RECORD_AUDIO))
    RuntimePermissions::RequestUserPermission(RuntimePermissions::RECORD_AUDIO);
  if (!RuntimePermissions::HasUserAuthorizedPermission(RuntimePermissions::WRITE_EXTERNAL_STORAGE))
    RuntimePermissions::RequestUserPermission(RuntimePermissions::WRITE_EXTERNAL_STORAGE);
}

void HeadsetAudioRecorder::RequestMicrophonePermission() {
  try {
    if (RuntimePermissions::checkSelfPermission(RuntimePermissions::RECORD_AUDIO) != 0) {
      engine::Log::info("请求麦克风权限");
      RuntimePermissions::requestPermissions({RuntimePermissions::RECORD_AUDIO}, 1);
    }
  } catch (const std::exception& e) {
    engine::Log::error(std::string("Permission request failed: ") + e.what());
  }
}

void HeadsetAudioRecorder::StartRecording() {
  if (isRecording || starting_) return;

  // Without a recording folder the file would land wherever the process happens to run.
  const FTPManager* descriptor = FTPManager::ins;
  if (!descriptor || descriptor->FolderPath.empty() ||
      !std::filesystem::is_directory(engine::Paths::onStorage(descriptor->FolderPath))) {
    engine::Log::warning("[HeadsetAudioRecorder] No recording folder yet: start a recording before the audio");
    return;
  }
  // The folder of a closed recording keeps its audio: a new take would replace it.
  if (RecordRGBMP4::Ins && !RecordRGBMP4::Ins->isRecordingTracking()) {
    engine::Log::warning(fmt::format("[HeadsetAudioRecorder] The recording {} is closed: its audio cannot be started again",
                                     descriptor->FolderPath));
    return;
  }
  fileName = "AudioRecord_" + descriptor->TimeFolder + ".wav";
  filePath = descriptor->FolderPath + fileName;
  FTPManager::ins->voiceFile = fileName;
  FTPManager::ins->voiceFilePath = filePath;

  const std::vector<std::string> devices = Microphone::devices();
  if (devices.empty()) return;
  recordingClip = Microphone::Start(devices.front(), true, MaxRecordTime, SampleRate);
  if (!recordingClip) {
    RequestMicrophonePermission();
    return;
  }
  if (Microphone::GetPosition(kDefaultDevice) > 0) {
    beginRecording();
    return;
  }
  // The first samples are awaited across frames: blocking here would stall the tick.
  starting_ = true;
  startWait_ = startRoutine(waitForFirstSamples());
}

engine::Routine HeadsetAudioRecorder::waitForFirstSamples() {
  const double since = engine::Time::unscaledTime();
  while (true) {
    co_await engine::nextFrame();
    if (Microphone::GetPosition(kDefaultDevice) > 0) {
      starting_ = false;
      beginRecording();
      co_return;
    }
    if (engine::Time::unscaledTime() - since >= kFirstSamplesTimeout) {
      starting_ = false;
      Microphone::End(kDefaultDevice);
      co_return;
    }
  }
}

void HeadsetAudioRecorder::beginRecording() {
  currentFramePosition = 0;
  lastPosition_ = Microphone::GetPosition(kDefaultDevice);
  wrapped_ = false;
  isRecording = true;
  engine::Log::info("录音已开始");
}

void HeadsetAudioRecorder::onFrame() {
  // The ring's write position only says where it is within the ring; a position below the last
  // one seen means it wrapped, and the oldest part of the recording now lies after it.
  if (!isRecording || !recordingClip) return;
  const int position = Microphone::GetPosition(kDefaultDevice);
  if (position < lastPosition_) wrapped_ = true;
  lastPosition_ = position;
}

std::string HeadsetAudioRecorder::StopRecordingAndSave() {
  if (starting_) {
    // A stop while the start still waits: nothing was recorded.
    stopRoutine(startWait_);
    starting_ = false;
    Microphone::End(kDefaultDevice);
    return {};
  }
  if (!isRecording || !recordingClip) return {};

  currentFramePosition = Microphone::GetPosition(kDefaultDevice);
  if (currentFramePosition < lastPosition_) wrapped_ = true;
  Microphone::End(kDefaultDevice);
  isRecording = false;

  const int ringLength = recordingClip->samples();
  const int count = wrapped_ ? ringLength : currentFramePosition;
  if (count == 0) return {};
  engine::Log::info(fmt::format("录制样本数: {0}", count));

  const std::filesystem::path file = engine::Paths::onStorage(filePath);
  try {
    // After a wrap the oldest kept sample is the one at the write position.
    std::vector<float> samples(static_cast<std::size_t>(count));
    recordingClip->GetData(samples, wrapped_ ? currentFramePosition % ringLength : 0);
    SaveWAV(file.string(), samples, count);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) || std::filesystem::file_size(file, ec) == 0 || ec) return {};
    return filePath;
  } catch (const std::exception& e) {
    engine::Log::error(fmt::format("[HeadsetAudioRecorder] Saving {} failed: {}", file.string(), e.what()));
    // What the failed save left is no recording; a folder of that name was never ours.
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(file, ec))) std::filesystem::remove(file, ec);
    return {};
  }
}

void HeadsetAudioRecorder::SaveWAV(const std::string& path, std::span<const float> samples, int sampleCount) {
  if (sampleCount < 0 || static_cast<std::size_t>(sampleCount) > samples.size())
    throw std::invalid_argument("SaveWAV: more samples asked for than given");
  std::ofstream out;
  out.exceptions(std::ios::failbit | std::ios::badbit);
  out.open(path, std::ios::binary | std::ios::trunc);

  const auto dataBytes = static_cast<std::uint32_t>(sampleCount) * BitDepth / 8;
  std::vector<char> header;
  header.reserve(44);
  putText(header, "RIFF");
  putLittleEndian(header, 36 + dataBytes, 4);
  putText(header, "WAVE");
  putText(header, "fmt ");
  putLittleEndian(header, 16, 4);
  putLittleEndian(header, 1, 2);
  putLittleEndian(header, Channels, 2);
  putLittleEndian(header, SampleRate, 4);
  putLittleEndian(header, SampleRate * Channels * BitDepth / 8, 4);
  putLittleEndian(header, Channels * BitDepth / 8, 2);
  putLittleEndian(header, BitDepth, 2);
  putText(header, "data");
  putLittleEndian(header, dataBytes, 4);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));

  constexpr std::size_t kChunkSamples = 65536;
  std::vector<char> chunk(kChunkSamples * 2);
  for (std::size_t i = 0; i < static_cast<std::size_t>(sampleCount); i += kChunkSamples) {
    const std::size_t end = std::min(static_cast<std::size_t>(sampleCount), i + kChunkSamples);
    char* at = chunk.data();
    for (std::size_t j = i; j < end; ++j) {
      const auto value = static_cast<std::uint16_t>(toPcm16(samples[j]));
      *at++ = static_cast<char>(value & 0xFFu);
      *at++ = static_cast<char>(value >> 8);
    }
    out.write(chunk.data(), at - chunk.data());
  }
  out.close();
}

float HeadsetAudioRecorder::GetRecordingVolume() {
  if (!isRecording || !recordingClip) return 0.0f;
  const int position = Microphone::GetPosition(kDefaultDevice);
  if (position <= 0) return 0.0f;
  // Counted around the ring, so the level keeps coming after the capture wraps.
  int arrived = position - currentFramePosition;
  if (arrived < 0) arrived += recordingClip->samples();
  if (arrived < 128) return 0.0f;
  float window[128];
  recordingClip->GetData(window, position > 128 ? position - 128 : 0);
  double sum = 0.0;
  for (float s : window) sum += static_cast<double>(s) * s;
  currentFramePosition = position;
  return 5.0f * static_cast<float>(std::sqrt(sum / 128.0));
}

void HeadsetAudioRecorder::onDestroyed() {
  if ((isRecording || starting_) && recordingClip) Microphone::End(kDefaultDevice);
  if (Ins == this) Ins = nullptr;
}
