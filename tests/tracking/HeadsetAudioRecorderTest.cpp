// The WAV recorder: the file format byte for byte, read back by another reader, the capture ring
// across a wrap, and the start and stop paths, with the microphone stand-in on the engine's clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/Paths.h"
#include "platform/Microphone.h"
#include "platform/RuntimePermissions.h"
#include "storage/FTPManager.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/PipeReader.h"
#include "tracking/HeadsetAudioRecorder.h"

namespace {

std::vector<std::uint8_t> bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

std::int16_t s16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
}

// A sawtooth whose period (a prime number of samples) does not divide any whole number of
// seconds, so a shift of whole seconds changes every sample.
class SawtoothSource : public MicrophoneSource {
 public:
  static constexpr std::int64_t kPeriod = 65521;
  static float at(std::int64_t index) {
    return static_cast<float>(index % kPeriod) / static_cast<float>(kPeriod) * 2.0f - 1.0f;
  }
  float sample(std::int64_t index, int) override { return at(index); }
};

// Stored as the WAV keeps it: clamped, scaled by 32767, truncated toward zero.
std::int16_t stored(float v) { return static_cast<std::int16_t>(v * 32767.0f); }

class HeadsetAudioRecorderTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Microphone::reset();
    RuntimePermissions::reset();
    descriptor = &scene().create("FTPManager").addComponent<FTPManager>();
    recorder = &scene().create("AudioRecorder").addComponent<HeadsetAudioRecorder>();
  }
  void TearDown() override {
    Microphone::reset();
    RuntimePermissions::reset();
    EngineFixture::TearDown();
  }
  // What the tracking recording does at its start: a folder, named in the descriptor.
  std::filesystem::path makeRecordingFolder(const std::string& time = "2025-03-07-14-05-09") {
    descriptor->TimeFolder = time;
    descriptor->FolderPath = "/sdcard/Download/Other/" + time + "-SN1/";
    const auto folder = engine::Paths::onStorage(descriptor->FolderPath);
    std::filesystem::create_directories(folder);
    return folder;
  }
  // Starts and lets the first samples arrive.
  void startRecording() {
    recorder->StartRecording();
    frames(1);
    ASSERT_TRUE(recorder->isRecording);
  }

  // A take of 2.5 s stopped while its file's name leads to a device that takes no data: the
  // header goes, the samples fail. The stop hands the save over all the same. The WAV's path.
  std::filesystem::path stopOntoAFullDevice() {
    const auto file = makeRecordingFolder() / "AudioRecord_2025-03-07-14-05-09.wav";
    startRecording();
    frames(5, 0.5);
    std::filesystem::create_symlink("/dev/full", file);
    EXPECT_EQ(recorder->StopRecordingAndSave(), descriptor->voiceFilePath) << "handed over to be saved";
    return file;
  }

  // The stop, and the wait for its WAV, which is written off the main thread.
  std::string stopAndSave() {
    const std::string saved = recorder->StopRecordingAndSave();
    recorder->WaitForSaves();
    return saved;
  }

  std::shared_ptr<AudioClip> recordingClip() const { return recorder->recordingClip; }

  FTPManager* descriptor = nullptr;
  HeadsetAudioRecorder* recorder = nullptr;
};

}  // namespace

TEST(HeadsetAudioRecorderWav, HeaderAndSamplesAreExactlyTheFormat) {
  testing_support::TempDir dir;
  const auto file = dir / "a.wav";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> in = {0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 2.0f, -2.0f, nan, inf, -inf, 0.25f, 1e-9f, -0.99999f, 99.0f};
  const std::vector<std::int16_t> want = {0, 32767, -32767, 16383, -16383, 32767, -32767, 0, 32767, -32767, 8191, 0, -32766, 32767};
  // The last sample is not asked for: only sampleCount samples go into the file.
  HeadsetAudioRecorder::SaveWAV(file.string(), in, static_cast<int>(in.size() - 1));
  const auto b = bytesOf(file);
  const std::size_t n = in.size() - 1;
  ASSERT_EQ(b.size(), 44 + 2 * n);
  const std::uint8_t header[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                 16,  0,   0,   0,   1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 0x01, 0,
                                 2,   0,   16,  0,   'd', 'a', 't', 'a', 0, 0, 0, 0};
  for (std::size_t i = 0; i < 44; ++i) {
    if (i == 4 || i == 40) continue;  // the sizes, checked below
    EXPECT_EQ(b[i], header[i]) << "header byte " << i;
  }
  EXPECT_EQ(u32(b, 4), 36 + 2 * n);
  EXPECT_EQ(u32(b, 40), 2 * n);
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(s16(b, 44 + 2 * i), want[i]) << "sample " << i << " = " << in[i];

  EXPECT_THROW(HeadsetAudioRecorder::SaveWAV(file.string(), in, 100), std::invalid_argument);
  EXPECT_THROW(HeadsetAudioRecorder::SaveWAV((dir / "no" / "such" / "x.wav").string(), in, 1), std::exception);
}

TEST_F(HeadsetAudioRecorderTest, RecordsIntoTheRecordingFolderAndAnotherReaderAgrees) {
  const auto folder = makeRecordingFolder();
  recorder->StartRecording();
  EXPECT_EQ(descriptor->voiceFile, "AudioRecord_2025-03-07-14-05-09.wav");
  EXPECT_EQ(descriptor->voiceFilePath, "/sdcard/Download/Other/2025-03-07-14-05-09-SN1/AudioRecord_2025-03-07-14-05-09.wav");
  // The start returns at once; the first samples arrive with the next frame.
  EXPECT_FALSE(recorder->isRecording);
  EXPECT_TRUE(recorder->isStarting());
  frames(1, 0.5);
  ASSERT_TRUE(recorder->isRecording);
  EXPECT_TRUE(loggedContains("录音已开始", engine::LogType::Info));
  frames(4, 0.5);  // 2.5 s in all

  const std::string saved = stopAndSave();
  EXPECT_EQ(saved, descriptor->voiceFilePath);
  EXPECT_FALSE(recorder->isRecording);
  EXPECT_TRUE(loggedContains("录制样本数: 110250", engine::LogType::Info));
  const auto file = folder / "AudioRecord_2025-03-07-14-05-09.wav";
  ASSERT_EQ(std::filesystem::file_size(file), 44u + 2u * 110250u);
  EXPECT_FALSE(std::filesystem::exists(folder / "AudioRecord_2025-03-07-14-05-09.pcm")) << "a saved recording needs no side file";

  const std::string command =
      "python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); "
      "print(w.getframerate(), w.getnchannels(), w.getsampwidth(), w.getnframes(), w.getcomptype())\" '" +
      file.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[128] = {};
  ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_STREQ(line, "44100 1 2 110250 NONE\n");
}

// The file is written on the saver's thread.
class HeadsetAudioRecorderThreaded : public HeadsetAudioRecorderTest {};

TEST_F(HeadsetAudioRecorderThreaded, TheStopLeavesTheWriteToItsOwnThreadWhichWritesTheSameBytes) {
  Microphone::setSource(std::make_shared<SawtoothSource>());
  const auto folder = makeRecordingFolder();
  const auto wav = folder / "AudioRecord_2025-03-07-14-05-09.wav";
  startRecording();
  frames(10, 0.5);
  const int position = Microphone::GetPosition("");
  // The file's name leads to a pipe that nobody reads yet: a write there waits.
  testing_support::PipeReader reader(wav);
  EXPECT_EQ(recorder->StopRecordingAndSave(), descriptor->voiceFilePath);
  EXPECT_TRUE(loggedContains("录制样本数: " + std::to_string(position), engine::LogType::Info));
  EXPECT_TRUE(recorder->SavePending()) << "the stop waited for the file's write";
  EXPECT_FALSE(recorder->isRecording);
  EXPECT_TRUE(std::filesystem::exists(folder / "AudioRecord_2025-03-07-14-05-09.pcm")) << "kept until the WAV is whole";
  frames(3);  // the frames go on meanwhile
  EXPECT_TRUE(recorder->SavePending());

  const std::string& written = reader.readAll();
  recorder->WaitForSaves();
  EXPECT_FALSE(recorder->SavePending());
  std::vector<float> same(static_cast<std::size_t>(position));
  for (std::size_t i = 0; i < same.size(); ++i) same[i] = SawtoothSource::at(static_cast<std::int64_t>(i));
  testing_support::TempDir dir;
  HeadsetAudioRecorder::SaveWAV((dir / "same.wav").string(), same, position);
  const auto want = bytesOf(dir / "same.wav");
  EXPECT_TRUE(std::string(want.begin(), want.end()) == written) << written.size() << " bytes written, " << want.size() << " wanted";
}

TEST_F(HeadsetAudioRecorderThreaded, ASaveStillRunningWhenTheRecorderGoesIsFinishedAndReported) {
  const auto file = stopOntoAFullDevice();
  scene().destroyImmediate(recorder->object());
  EXPECT_EQ(countLogged("[HeadsetAudioRecorder] Saving " + file.string() + " failed: No space left on device",
                        engine::LogType::Error),
            1);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file)));
}

TEST_F(HeadsetAudioRecorderTest, AFrameOfRecordingAllocatesNothingOnceWarm) {
  namespace allocations = testing_support::allocations;
  if (!allocations::available()) GTEST_SKIP() << "the sanitizer's allocator is not replaced";
  makeRecordingFolder();
  startRecording();
  frames(30);  // the side file's buffers and the capture's chunk reach their size
  allocations::reset();
  allocations::startCounting();
  frames(120);
  allocations::stopCounting();
  EXPECT_EQ(allocations::counted(), 0);
  EXPECT_TRUE(recorder->isRecording);
  EXPECT_EQ(recorder->StopRecordingAndSave(), descriptor->voiceFilePath);
}

TEST_F(HeadsetAudioRecorderTest, ARecordingLongerThanTheRingKeepsItsLastTenMinutesInOrder) {
  Microphone::setSource(std::make_shared<SawtoothSource>());
  const auto folder = makeRecordingFolder();
  recorder->StartRecording();
  // 630 s of frames pass in no time: 10 min 30 s after the start.
  frames(1260, 0.5);
  ASSERT_TRUE(recorder->isRecording);
  const std::string saved = stopAndSave();
  ASSERT_FALSE(saved.empty());

  const auto b = bytesOf(folder / "AudioRecord_2025-03-07-14-05-09.wav");
  constexpr std::size_t kRing = 600u * 44100u;
  ASSERT_EQ(b.size(), 44 + 2 * kRing);
  EXPECT_EQ(u32(b, 40), 2 * kRing);
  // The file holds seconds 30 to 630 of the capture.
  constexpr std::int64_t kFirst = 30 * 44100;
  std::size_t wrong = 0, firstWrong = 0;
  for (std::size_t i = 0; i < kRing; ++i)
    if (s16(b, 44 + 2 * i) != stored(SawtoothSource::at(kFirst + static_cast<std::int64_t>(i))) && wrong++ == 0) firstWrong = i;
  EXPECT_EQ(wrong, 0u) << "first wrong sample at " << firstWrong;
}

TEST_F(HeadsetAudioRecorderTest, SamplesReachTheSideFileAsTheyArriveAndTheNextStartRebuildsTheWav) {
  Microphone::setSource(std::make_shared<SawtoothSource>());
  const auto folder = makeRecordingFolder();
  const auto side = folder / "AudioRecord_2025-03-07-14-05-09.pcm";
  const auto wav = folder / "AudioRecord_2025-03-07-14-05-09.wav";
  startRecording();
  frames(150);  // 2.5 s of sound after the first frame
  // What a kill now would leave: every sample up to this frame, on the storage already.
  const auto spilled = bytesOf(side);
  ASSERT_EQ(spilled.size(), 2u * static_cast<std::size_t>(Microphone::GetPosition("")));
  ASSERT_GE(spilled.size(), 2u * 110250u);
  for (std::size_t i = 0; i < spilled.size() / 2; ++i)
    ASSERT_EQ(s16(spilled, 2 * i), stored(SawtoothSource::at(static_cast<std::int64_t>(i)))) << "sample " << i;
  EXPECT_FALSE(std::filesystem::exists(wav));

  // The application ends without the stop; its next start writes the WAV the stop would have.
  restart();
  scene().create("FTPManager").addComponent<FTPManager>();
  scene().create("AudioRecorder").addComponent<HeadsetAudioRecorder>();
  frames(1);
  EXPECT_FALSE(std::filesystem::exists(side));
  const auto b = bytesOf(wav);
  ASSERT_GE(b.size(), 44 + spilled.size());
  const std::size_t n = (b.size() - 44) / 2;
  EXPECT_EQ(u32(b, 4), 36 + 2 * n);
  EXPECT_EQ(u32(b, 40), 2 * n);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (s16(b, 44 + 2 * i) != stored(SawtoothSource::at(static_cast<std::int64_t>(i)))) ++wrong;
  EXPECT_EQ(wrong, 0u);
  EXPECT_TRUE(loggedContains("rebuilt from the samples of a recording that was not stopped", engine::LogType::Warning));

  // The header is the one a stop writes for as many samples.
  testing_support::TempDir dir;
  std::vector<float> same(n);
  for (std::size_t i = 0; i < n; ++i) same[i] = SawtoothSource::at(static_cast<std::int64_t>(i));
  HeadsetAudioRecorder::SaveWAV((dir / "same.wav").string(), same, static_cast<int>(n));
  EXPECT_TRUE(bytesOf(dir / "same.wav") == b);
}

TEST_F(HeadsetAudioRecorderTest, ARebuiltRecordingLongerThanTheRingKeepsItsLastSeconds) {
  Microphone::setSource(std::make_shared<SawtoothSource>());
  const auto folder = makeRecordingFolder();
  recorder->MaxRecordTime = 2;
  startRecording();
  frames(10, 0.5);  // 5 s: the ring of 2 s wrapped twice, the side file holds it all
  const auto total = static_cast<std::int64_t>(std::filesystem::file_size(folder / "AudioRecord_2025-03-07-14-05-09.pcm") / 2);
  ASSERT_GE(total, 5 * 44100);
  stop();  // as a kill would: no stop, no save
  restart();
  scene().create("FTPManager").addComponent<FTPManager>();
  scene().create("AudioRecorder").addComponent<HeadsetAudioRecorder>().MaxRecordTime = 2;
  frames(1);
  const auto b = bytesOf(folder / "AudioRecord_2025-03-07-14-05-09.wav");
  ASSERT_EQ(b.size(), 44u + 2u * 2u * 44100u);
  const std::int64_t first = total - 2 * 44100;
  EXPECT_EQ(s16(b, 44), stored(SawtoothSource::at(first)));
  EXPECT_EQ(s16(b, b.size() - 2), stored(SawtoothSource::at(total - 1)));
  EXPECT_FALSE(std::filesystem::exists(folder / "AudioRecord_2025-03-07-14-05-09.pcm"));
}

// Resident memory of this process, in bytes.
std::size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

TEST_F(HeadsetAudioRecorderTest, AStartTouchesNoneOfTheTenMinuteRingYet) {
  // The ring holds 600 s (about 100 MB of samples): clearing it on the start's frame stalled the
  // tick for tens of milliseconds. Its pages are touched only as the sound arrives.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators clear what they hand out";
#endif
  makeRecordingFolder();
  const std::size_t before = residentBytes();
  startRecording();
  frames(60);
  ASSERT_EQ(recordingClip()->samples(), 600 * 44100);
  EXPECT_LT(residentBytes() - std::min(before, residentBytes()), 20u * 1024 * 1024);
  recorder->StopRecordingAndSave();
}

TEST_F(HeadsetAudioRecorderTest, ExactlyOneFullRingIsSavedWhole) {
  Microphone::setSource(std::make_shared<SawtoothSource>());
  const auto folder = makeRecordingFolder();
  recorder->StartRecording();
  frames(1200, 0.5);  // the write position is back at 0
  ASSERT_FALSE(stopAndSave().empty());
  const auto b = bytesOf(folder / "AudioRecord_2025-03-07-14-05-09.wav");
  ASSERT_EQ(b.size(), 44 + 2 * 600u * 44100u);
  EXPECT_EQ(s16(b, 44), stored(SawtoothSource::at(0)));
  EXPECT_EQ(s16(b, b.size() - 2), stored(SawtoothSource::at(600 * 44100 - 1)));
}

TEST_F(HeadsetAudioRecorderTest, AStartBeforeAnyRecordingFolderIsRefused) {
  recorder->StartRecording();
  EXPECT_TRUE(loggedContains("No recording folder yet", engine::LogType::Warning));
  EXPECT_FALSE(recorder->isStarting());
  EXPECT_TRUE(descriptor->voiceFile.empty());
  EXPECT_FALSE(Microphone::IsRecording(""));

  // Named, but not made on storage.
  descriptor->FolderPath = "/sdcard/Download/Other/never-made/";
  recorder->StartRecording();
  EXPECT_FALSE(recorder->isStarting());
  EXPECT_FALSE(Microphone::IsRecording(""));
}

TEST_F(HeadsetAudioRecorderTest, TheFirstSamplesAreAwaitedAcrossFramesForTenSeconds) {
  makeRecordingFolder();
  Microphone::simulateStall(true);
  recorder->StartRecording();
  EXPECT_TRUE(recorder->isStarting());
  frames(9, 1.0);
  EXPECT_TRUE(recorder->isStarting()) << "still within 10 s";
  EXPECT_TRUE(Microphone::IsRecording(""));
  frames(2, 1.0);
  EXPECT_FALSE(recorder->isStarting());
  EXPECT_FALSE(recorder->isRecording);
  EXPECT_FALSE(Microphone::IsRecording("")) << "the capture was ended";
  EXPECT_FALSE(loggedContains("录音已开始"));
  EXPECT_EQ(recorder->StopRecordingAndSave(), "");
}

TEST_F(HeadsetAudioRecorderTest, AStopWhileTheStartWaitsSavesNothing) {
  const auto folder = makeRecordingFolder();
  Microphone::simulateStall(true);
  recorder->StartRecording();
  EXPECT_EQ(recorder->StopRecordingAndSave(), "");
  EXPECT_FALSE(recorder->isStarting());
  EXPECT_FALSE(Microphone::IsRecording(""));
  Microphone::simulateStall(false);
  frames(3);
  EXPECT_FALSE(recorder->isRecording) << "the abandoned start does not come back";
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(HeadsetAudioRecorderTest, ASecondStartChangesNothingAndAStopWithoutRecordingLeavesFilesAlone) {
  const auto folder = makeRecordingFolder("2025-03-07-14-05-09");
  startRecording();
  makeRecordingFolder("2025-03-07-14-06-00");
  recorder->StartRecording();
  EXPECT_EQ(descriptor->voiceFile, "AudioRecord_2025-03-07-14-05-09.wav");
  frames(10, 0.1);
  const std::string saved = stopAndSave();
  ASSERT_FALSE(saved.empty());
  const auto file = folder / "AudioRecord_2025-03-07-14-05-09.wav";
  const auto size = std::filesystem::file_size(file);
  EXPECT_EQ(recorder->StopRecordingAndSave(), "");
  EXPECT_EQ(std::filesystem::file_size(file), size);
}

TEST_F(HeadsetAudioRecorderTest, AFailedSaveIsLoggedAndLeavesNoPartialFile) {
  const auto file = stopOntoAFullDevice();
  const auto folder = file.parent_path();
  recorder->WaitForSaves();
  // The system's reason, not the stream library's.
  EXPECT_EQ(countLogged("[HeadsetAudioRecorder] Saving " + file.string() + " failed: No space left on device",
                        engine::LogType::Error),
            1);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file)));
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
  // The side file stays, so that the next start can still write the WAV.
  EXPECT_TRUE(std::filesystem::exists(folder / "AudioRecord_2025-03-07-14-05-09.pcm"));

  // That start finds the storage full too: it says why and keeps the side file for the one after.
  std::filesystem::create_symlink("/dev/full", file);
  restart();
  scene().create("FTPManager").addComponent<FTPManager>();
  scene().create("AudioRecorder").addComponent<HeadsetAudioRecorder>();
  frames(1);
  EXPECT_TRUE(loggedContains(file.string() + " cannot be rebuilt from " + (folder / "AudioRecord_2025-03-07-14-05-09.pcm").string() +
                                 ": No space left on device",
                             engine::LogType::Error));
  EXPECT_TRUE(std::filesystem::exists(folder / "AudioRecord_2025-03-07-14-05-09.pcm"));
}

TEST_F(HeadsetAudioRecorderTest, VolumeComesFromTheLatestSamplesAlsoAfterAWrap) {
  makeRecordingFolder();
  EXPECT_EQ(recorder->GetRecordingVolume(), 0.0f) << "not recording";
  startRecording();
  const float level = recorder->GetRecordingVolume();
  // The default tone peaks at 0.25: its root mean square is 0.25 / sqrt(2), times 5.
  EXPECT_NEAR(level, 5.0 * 0.25 / std::sqrt(2.0), 0.05);
  EXPECT_EQ(recorder->GetRecordingVolume(), 0.0f) << "nothing new since the last reading";
  frames(1201, 0.5);
  EXPECT_NEAR(recorder->GetRecordingVolume(), level, 0.05);
}

TEST_F(HeadsetAudioRecorderTest, PermissionsAreAskedForAndAMissingOneStopsTheStart) {
  RuntimePermissions::setAllGranted(false);
  frames(1);  // the first frame asks for what is missing
  EXPECT_EQ(RuntimePermissions::requests(),
            (std::vector<std::string>{"android.permission.RECORD_AUDIO", "android.permission.WRITE_EXTERNAL_STORAGE"}));

  makeRecordingFolder();
  recorder->StartRecording();
  EXPECT_FALSE(recorder->isStarting());
  EXPECT_TRUE(loggedContains("请求麦克风权限", engine::LogType::Info));
  EXPECT_EQ(RuntimePermissions::requests().back(), "android.permission.RECORD_AUDIO");
  EXPECT_EQ(descriptor->voiceFile, "AudioRecord_2025-03-07-14-05-09.wav") << "named before the capture failed";

  RuntimePermissions::simulateActivityFailure("no activity");
  recorder->StartRecording();
  EXPECT_TRUE(loggedContains("Permission request failed: no activity", engine::LogType::Error));
}

TEST_F(HeadsetAudioRecorderTest, NoMicrophoneMeansNoCaptureAndDestructionEndsARunningOne) {
  makeRecordingFolder();
  Microphone::setDevices({});
  recorder->StartRecording();
  EXPECT_FALSE(recorder->isStarting());
  Microphone::reset();

  startRecording();
  EXPECT_TRUE(Microphone::IsRecording(""));
  scene().destroy(recorder->object());
  frames(1);
  EXPECT_FALSE(Microphone::IsRecording(""));
  EXPECT_EQ(HeadsetAudioRecorder::Ins, nullptr);
}
