// A closed recording keeps its video and its audio: after the recorder's own stop, the video and
// audio buttons are refused with a warning, the panels stay as they were, and the MP4 and WAV on
// the storage are the very bytes the recording left.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "storage/FTPManager.h"
#include "storage/Sqlite_C.h"
#include "storage/Table_RecordData.h"
#include "storage/WriteDataToSqlite.h"
#include "tests/app/RecordSceneFixture.h"
#include "tests/support/PipeReader.h"
#include "tracking/HeadsetAudioRecorder.h"

using namespace record_testing;
using testing_support::readFile;
namespace fs = std::filesystem;

namespace {

// The camera service and the video writer work on threads of their own.
class RecordClosedEndToEndThreaded : public RecordSceneFixture {};

TEST_F(RecordClosedEndToEndThreaded, AClosedRecordingsVideoAndAudioCannotBeStartedAgain) {
  start();
  waitForCamera();
  console("press Canvas/Collect/StartCollect");
  console("press Canvas/Collect/StartVideo");
  console("press Canvas/Audio/Start");
  frames(1);
  // Past the collect button's guard after a click.
  framesInRealTime(150);
  console("press Canvas/Collect/StartCollect");
  console("press Canvas/Audio/StopAndSave");
  console("press Canvas/Collect/StopRecord");
  frames(2);
  waitUntilVideoSaved();
  waitUntilAudioSaved();

  const FTPManager& descriptor = *FTPManager::ins;
  const fs::path folder = dir / "sdcard" / descriptor.FolderPath.substr(std::string("/sdcard/").size());
  const fs::path video = folder / ("CameraRecord_" + descriptor.TimeFolder + ".mp4");
  const fs::path audio = folder / ("AudioRecord_" + descriptor.TimeFolder + ".wav");
  ASSERT_TRUE(fs::exists(video));
  ASSERT_TRUE(fs::exists(audio));
  const std::string videoBytes = readFile(video);
  const std::string audioBytes = readFile(audio);
  const std::string collectPanel = console("show Canvas/Collect");
  const std::string audioPanel = console("show Canvas/Audio");

  // The stray presses, each followed by what would have closed a take, in real time.
  console("press Canvas/Collect/StartVideo");
  console("press Canvas/Audio/Start");
  framesInRealTime(64);
  EXPECT_FALSE(HeadsetAudioRecorder::Ins->IsRecording());
  EXPECT_FALSE(EnterpriseAPI_RGB::Ins->isWrite.load());
  console("press Canvas/Audio/StopAndSave");
  console("press Canvas/Collect/StopRecord");
  frames(2);
  waitUntilVideoSaved();
  waitUntilAudioSaved();

  EXPECT_TRUE(logged("is closed: its video cannot be started again"));
  EXPECT_TRUE(logged("is closed: its audio cannot be started again"));
  EXPECT_EQ(console("show Canvas/Collect"), collectPanel);
  EXPECT_EQ(console("show Canvas/Audio"), audioPanel);
  EXPECT_TRUE(readFile(video) == videoBytes) << "the closed recording's video was replaced";
  EXPECT_TRUE(readFile(audio) == audioBytes) << "the closed recording's audio was replaced";

  // The next recording takes its video and audio as before.
  frames(150);
  console("press Canvas/Collect/StartCollect");
  console("press Canvas/Collect/StartVideo");
  console("press Canvas/Audio/Start");
  frames(1);
  EXPECT_TRUE(HeadsetAudioRecorder::Ins->IsRecording() || HeadsetAudioRecorder::Ins->isStarting());
  EXPECT_TRUE(EnterpriseAPI_RGB::Ins->isWrite.load());
  frames(150);
  console("press Canvas/Collect/StartCollect");
  console("press Canvas/Audio/StopAndSave");
  console("press Canvas/Collect/StopRecord");
}

// The row is written off the main thread: the stop's frame does not wait for it, and until it is
// in the database the upload still takes the recording for open.
TEST_F(RecordClosedEndToEndThreaded, ARecordingCountsAsOpenForTheUploadUntilItsRowIsWritten) {
  start();
  console("press Canvas/Collect/StartCollect");
  frames(1);
  framesInRealTime(150);  // past the collect button's guard
  console("press Canvas/Collect/StartCollect");
  frames(1);
  // Another program holds the database for a while.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir / "data" / "DataBase.db").c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto pressed = std::chrono::steady_clock::now();
  console("press Canvas/Collect/StopRecord");
  frames(1);
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(1));
  const UploadHooks& hooks = FTPManager::ins->hooks;
  EXPECT_TRUE(hooks.isRecordingOpen()) << "the row is not written yet";
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close_v2(other);
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       hooks.isRecordingOpen() && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(hooks.isRecordingOpen());
  EXPECT_EQ(Sqlite_C::Single->GetCount<Table_RecordData>(Sqlite_C::kDataBase), 1);
}

// The WAV is written off the main thread too: the StopAndSave press's frame does not write it, and
// until it is written the upload still takes the recording for open.
TEST_F(RecordClosedEndToEndThreaded, ARecordingCountsAsOpenForTheUploadUntilItsWavIsWritten) {
  start();
  console("press Canvas/Collect/StartCollect");
  frames(1);
  console("press Canvas/Audio/Start");
  frames(2);
  ASSERT_TRUE(HeadsetAudioRecorder::Ins->IsRecording());
  framesInRealTime(150);  // past the collect button's guard
  console("press Canvas/Collect/StartCollect");
  frames(1);
  const FTPManager& descriptor = *FTPManager::ins;
  const fs::path audio = dir / "sdcard" / descriptor.voiceFilePath.substr(std::string("/sdcard/").size());
  // The audio's file is a pipe that nobody reads yet: its write waits.
  testing_support::PipeReader reader(audio);
  console("press Canvas/Audio/StopAndSave");
  console("press Canvas/Collect/StopRecord");
  frames(2);
  WriteDataToSqlite::ins->WaitForRecordRows();
  const UploadHooks& hooks = FTPManager::ins->hooks;
  EXPECT_TRUE(hooks.isRecordingOpen()) << "the WAV is not written yet";
  FTPManager::ins->UpLoad();
  EXPECT_TRUE(logged("Upload refused: the recording is still open"));

  const std::string written = reader.readAll();
  waitUntilAudioSaved();
  EXPECT_FALSE(hooks.isRecordingOpen());
  EXPECT_EQ(written.substr(0, 4), "RIFF");
  EXPECT_GT(written.size(), 44u + 2u * 44100u) << "more than a second of sound";
}

}  // namespace
