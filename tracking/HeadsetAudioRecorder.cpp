#include "tracking/HeadsetAudioRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>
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

// The 44-byte header of a PCM file of `dataBytes` bytes of samples.
std::vector<char> wavHeader(std::uint32_t dataBytes) {
  using R = HeadsetAudioRecorder;
  std::vector<char> header;
  header.reserve(44);
  putText(header, "RIFF");
  putLittleEndian(header, 36 + dataBytes, 4);
  putText(header, "WAVE");
  putText(header, "fmt ");
  putLittleEndian(header, 16, 4);
  putLittleEndian(header, 1, 2);
  putLittleEndian(header, R::Channels, 2);
  putLittleEndian(header, R::SampleRate, 4);
  putLittleEndian(header, R::SampleRate * R::Channels * R::BitDepth / 8, 4);
  putLittleEndian(header, R::Channels * R::BitDepth / 8, 2);
  putLittleEndian(header, R::BitDepth, 2);
  putText(header, "data");
  putLittleEndian(header, dataBytes, 4);
  return header;
}

// Little-endian 16-bit samples, as the WAV's data and the side file hold them.
char* putPcm16(char* at, float sample) {
  const auto value = static_cast<std::uint16_t>(toPcm16(sample));
  *at++ = static_cast<char>(value & 0xFFu);
  *at++ = static_cast<char>(value >> 8);
  return at;
}

// A file written through the system's own calls, so that a failure names the system's reason
// ("No space left on device"), not the stream library's.
class SystemFile {
 public:
  SystemFile(const std::filesystem::path& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {
    if (fd_ < 0) throw std::system_error(errno, std::generic_category());
  }
  ~SystemFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;

  void write(const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t done = ::write(fd_, data, size);
      if (done < 0 && errno == EINTR) continue;
      if (done < 0) throw std::system_error(errno, std::generic_category());
      data += done;
      size -= static_cast<std::size_t>(done);
    }
  }
  // Exactly `size` bytes at `offset`; a file that ends before is an error.
  void readAt(char* data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
      const ssize_t done = ::pread(fd_, data, size, static_cast<off_t>(offset));
      if (done < 0 && errno == EINTR) continue;
      if (done < 0) throw std::system_error(errno, std::generic_category());
      if (done == 0) throw std::runtime_error("the file ended early");
      data += done;
      size -= static_cast<std::size_t>(done);
      offset += static_cast<std::uint64_t>(done);
    }
  }
  // A file system may report a failed write only here.
  void close() {
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) throw std::system_error(errno, std::generic_category());
  }

 private:
  int fd_;
};

constexpr const char* kWavSuffix = ".wav";
constexpr const char* kUnsavedSuffix = ".pcm";

}  // namespace

std::string HeadsetAudioRecorder::UnsavedSamplesFile(const std::string& wavFile) {
  const std::string suffix = kWavSuffix;
  if (wavFile.size() >= suffix.size() && wavFile.compare(wavFile.size() - suffix.size(), suffix.size(), suffix) == 0)
    return wavFile.substr(0, wavFile.size() - suffix.size()) + kUnsavedSuffix;
  return wavFile + kUnsavedSuffix;
}

void HeadsetAudioRecorder::describe(engine::OperationTable<HeadsetAudioRecorder>& ops) {
  ops.add("StartRecording", &HeadsetAudioRecorder::StartRecording)
      .add("StopRecordingAndSave", &HeadsetAudioRecorder::StopRecordingAndSave)
      .add("IsRecording", &HeadsetAudioRecorder::IsRecording)
      .add("GetRecordingVolume", &HeadsetAudioRecorder::GetRecordingVolume);
}

void HeadsetAudioRecorder::onCreated() { Ins = this; }

void HeadsetAudioRecorder::onStart() {
  CheckMicrophonePermission();
  RebuildUnsavedRecordings();
}

void HeadsetAudioRecorder::RebuildUnsavedRecordings() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path download = engine::Paths::onStorage(RecordRGBMP4::kDownloadFolder);
  if (!fs::is_directory(download, ec)) return;
  // Download/<task>/<recording>/AudioRecord_<time>.pcm, and nothing deeper.
  std::vector<fs::path> unsaved;
  for (const auto& task : fs::directory_iterator(download, ec)) {
    if (!task.is_directory(ec)) continue;
    for (const auto& recording : fs::directory_iterator(task.path(), ec)) {
      if (!recording.is_directory(ec)) continue;
      for (const auto& file : fs::directory_iterator(recording.path(), ec)) {
        const std::string name = file.path().filename().string();
        if (file.is_regular_file(ec) && name.rfind("AudioRecord_", 0) == 0 && file.path().extension() == kUnsavedSuffix)
          unsaved.push_back(file.path());
      }
    }
  }
  for (const fs::path& side : unsaved) {
    const fs::path wav = fs::path(side).replace_extension(kWavSuffix);
    try {
      SystemFile in(side, O_RDONLY);
      const std::uint64_t bytes = fs::file_size(side) / 2 * 2;
      // As the stop would have: the last MaxRecordTime seconds, in order.
      const std::uint64_t kept = std::min<std::uint64_t>(bytes, static_cast<std::uint64_t>(MaxRecordTime) * SampleRate * 2);
      SystemFile out(wav, O_WRONLY | O_CREAT | O_TRUNC);
      const std::vector<char> header = wavHeader(static_cast<std::uint32_t>(kept));
      out.write(header.data(), header.size());
      std::vector<char> chunk(1 << 17);
      for (std::uint64_t at = bytes - kept; at < bytes;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes - at, chunk.size()));
        in.readAt(chunk.data(), n, at);
        out.write(chunk.data(), n);
        at += n;
      }
      out.close();
      fs::remove(side);
      engine::Log::warning(fmt::format("[HeadsetAudioRecorder] {} rebuilt from the samples of a recording that was not stopped ({} samples)",
                                       wav.string(), kept / 2));
    } catch (const std::exception& e) {
      engine::Log::error(fmt::format("[HeadsetAudioRecorder] {} cannot be rebuilt from {}: {}", wav.string(), side.string(), e.what()));
    }
  }
}

void HeadsetAudioRecorder::openUnsaved() {
  closeUnsaved();
  spilledPosition_ = 0;
  const std::filesystem::path side = engine::Paths::onStorage(UnsavedSamplesFile(filePath));
  unsavedFd_ = ::open(side.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (unsavedFd_ < 0)
    engine::Log::warning(fmt::format("[HeadsetAudioRecorder] {} cannot be opened ({}): a crash would lose this recording's audio",
                                     side.string(), std::strerror(errno)));
}

void HeadsetAudioRecorder::spillUpTo(int position) {
  if (unsavedFd_ < 0 || !recordingClip) return;
  const int ring = recordingClip->samples();
  int count = position - spilledPosition_;
  if (count < 0) count += ring;
  constexpr int kChunk = 8192;
  spillSamples_.resize(kChunk);
  spillBytes_.resize(kChunk * 2);
  while (count > 0) {
    const int n = std::min(count, kChunk);
    recordingClip->GetData(std::span<float>(spillSamples_.data(), static_cast<std::size_t>(n)), spilledPosition_);
    char* at = spillBytes_.data();
    for (int i = 0; i < n; ++i) at = putPcm16(at, spillSamples_[static_cast<std::size_t>(i)]);
    // Straight to the system: what was written survives the process.
    for (const char* from = spillBytes_.data(); from < at;) {
      const ssize_t done = ::write(unsavedFd_, from, static_cast<std::size_t>(at - from));
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) {
        engine::Log::warning(fmt::format("[HeadsetAudioRecorder] The side file of {} cannot be written ({}): a crash would lose the audio",
                                         filePath, std::strerror(errno)));
        closeUnsaved();
        return;
      }
      from += done;
    }
    spilledPosition_ = (spilledPosition_ + n) % ring;
    count -= n;
  }
}

void HeadsetAudioRecorder::closeUnsaved() {
  if (unsavedFd_ >= 0) ::close(unsavedFd_);
  unsavedFd_ = -1;
}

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
  if (isRecording || starting_ || openWait_) return;
  // A recording that waits for the next second to open: the audio follows it into its folder.
  if (RecordRGBMP4::Ins && RecordRGBMP4::Ins->isStartPending()) {
    openWait_ = startRoutine(waitForRecordingOpen(RecordRGBMP4::Ins->recordingsOpened()));
    return;
  }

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

engine::Routine HeadsetAudioRecorder::waitForRecordingOpen(std::uint64_t openedBefore) {
  while (RecordRGBMP4::Ins && RecordRGBMP4::Ins->isStartPending()) co_await engine::nextFrame();
  openWait_ = {};
  // A take that never opened (it failed, or a stop came first) takes no audio, as it takes no
  // video: the take that went on meanwhile was not the one the audio was started for.
  if (RecordRGBMP4::Ins && RecordRGBMP4::Ins->recordingsOpened() != openedBefore) StartRecording();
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
  // A take of the same name still being saved would remove the new side file once written.
  if (saver_ && saver_->Pending(engine::Paths::onStorage(filePath)))
    WaitForSaves();
  currentFramePosition = 0;
  lastPosition_ = Microphone::GetPosition(kDefaultDevice);
  wrapped_ = false;
  isRecording = true;
  openUnsaved();
  spillUpTo(lastPosition_);
  engine::Log::info("录音已开始");
}

void HeadsetAudioRecorder::onFrame() {
  reportSaves();
  // The ring's write position only says where it is within the ring; a position below the last
  // one seen means it wrapped, and the oldest part of the recording now lies after it.
  if (!isRecording || !recordingClip) return;
  const int position = Microphone::GetPosition(kDefaultDevice);
  if (position < lastPosition_) wrapped_ = true;
  lastPosition_ = position;
  spillUpTo(position);
}

std::string HeadsetAudioRecorder::StopRecordingAndSave() {
  if (openWait_) {
    // Stopped before its recording opened: nothing was recorded.
    stopRoutine(openWait_);
    openWait_ = {};
    return {};
  }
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
  // The side file is whole before the save: should the save fail, the next start rebuilds from it.
  spillUpTo(currentFramePosition);
  closeUnsaved();
  Microphone::End(kDefaultDevice);
  isRecording = false;

  const std::filesystem::path side = engine::Paths::onStorage(UnsavedSamplesFile(filePath));
  const int ringLength = recordingClip->samples();
  const int count = wrapped_ ? ringLength : currentFramePosition;
  if (count == 0) {
    std::error_code ec;
    std::filesystem::remove(side, ec);
    return {};
  }
  engine::Log::info(fmt::format("录制样本数: {0}", count));

  // After a wrap the oldest kept sample is the one at the write position. The clip is read here:
  // the capture fills it as it is asked about, on this thread.
  try {
    std::vector<float> samples(static_cast<std::size_t>(count));
    recordingClip->GetData(samples, wrapped_ ? currentFramePosition % ringLength : 0);
    if (!saver_) saver_ = std::make_unique<WavFileSaver>();
    saver_->Add({engine::Paths::onStorage(filePath), side, std::move(samples)});
    return filePath;
  } catch (const std::exception& e) {
    // The side file stays: the next start rebuilds the WAV from it.
    engine::Log::error(fmt::format("[HeadsetAudioRecorder] Saving {} failed: {}", engine::Paths::onStorage(filePath).string(), e.what()));
    return {};
  }
}

bool HeadsetAudioRecorder::SavePending() const { return saver_ && saver_->Pending(); }

void HeadsetAudioRecorder::WaitForSaves() {
  if (!saver_) return;
  saver_->WaitUntilSaved();
  reportSaves();
}

void HeadsetAudioRecorder::reportSaves() {
  if (!saver_) return;
  for (const WavFileSaver::Failure& failure : saver_->TakeFailures())
    engine::Log::error(fmt::format("[HeadsetAudioRecorder] Saving {} failed: {}", failure.file.string(), failure.error));
}

void HeadsetAudioRecorder::SaveWAV(const std::string& path, std::span<const float> samples, int sampleCount) {
  if (sampleCount < 0 || static_cast<std::size_t>(sampleCount) > samples.size())
    throw std::invalid_argument("SaveWAV: more samples asked for than given");
  SystemFile out(path, O_WRONLY | O_CREAT | O_TRUNC);

  const auto dataBytes = static_cast<std::uint32_t>(sampleCount) * BitDepth / 8;
  const std::vector<char> header = wavHeader(dataBytes);
  out.write(header.data(), header.size());

  constexpr std::size_t kChunkSamples = 65536;
  std::vector<char> chunk(kChunkSamples * 2);
  for (std::size_t i = 0; i < static_cast<std::size_t>(sampleCount); i += kChunkSamples) {
    const std::size_t end = std::min(static_cast<std::size_t>(sampleCount), i + kChunkSamples);
    char* at = chunk.data();
    for (std::size_t j = i; j < end; ++j) at = putPcm16(at, samples[j]);
    out.write(chunk.data(), static_cast<std::size_t>(at - chunk.data()));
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

void HeadsetAudioRecorder::onQuit() { WaitForSaves(); }

void HeadsetAudioRecorder::onDestroyed() {
  // The takes already stopped are written before the component goes.
  WaitForSaves();
  saver_.reset();
  // A recording still running keeps its side file: the next start rebuilds its WAV.
  if (isRecording && recordingClip) spillUpTo(Microphone::GetPosition(kDefaultDevice));
  closeUnsaved();
  if ((isRecording || starting_) && recordingClip) Microphone::End(kDefaultDevice);
  if (Ins == this) Ins = nullptr;
}
