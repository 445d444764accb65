// One collection session through the operator console, on the application's own scene with the
// simulated headset and camera: the stream set to a UDP receiver on loopback and connected, motion
// trackers chosen and two of the three mapped, a recording started, its video started, stopped on
// the panel and closed by the recorder's own stop. Then the recording on the storage root and its
// row in the database, and a second start of the application on the same folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/videoio.hpp>

#include "engine/Engine.h"
#include "engine/panels/InputField.h"
#include "platform/CameraBackend.h"
#include "platform/EnterpriseDevice.h"
#include "platform/SimulatedCamera.h"
#include "storage/FTPManager.h"
#include "storage/Sqlite_C.h"
#include "storage/Table_RecordData.h"
#include "storage/WriteDataToSqlite.h"
#include "tests/app/AppSceneFixture.h"
#include "tests/tracking/UdpTestReceiver.h"
#include "tracking/CollectSetting.h"
#include "tracking/EnterpriseAPI_RGB.h"
#include "tracking/HeadsetAudioRecorder.h"
#include "tracking/RecordRGBMP4.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// The camera service and the video writer work on threads of their own.
class SessionEndToEndThreaded : public AppSceneFixture {
 protected:
  // Frames of 1/64 s: exact in binary, so the session clock sums to exact halves.
  void SetUp() override {
    frameDelta = 1.0 / 64;
    AppSceneFixture::SetUp();
  }

  // A stretch of frames in about real time, so that the camera service delivers video frames.
  void framesInRealTime(int n) {
    for (int i = 0; i < n; ++i) {
      engine_->step(frameDelta);
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int>(frameDelta * 1e6)));
    }
  }

  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  UdpTestReceiver receiver;
};

TEST_F(SessionEndToEndThreaded, ARecordingThroughTheConsoleAndTheStreamTargetAfterARestart) {
  start();
  const std::string port = std::to_string(receiver.port());
  console("type Canvas/Console/IP 127.0.0.1");
  console("type Canvas/Console/Port " + port);
  console("press Canvas/Console/Connect");
  console("press Canvas/Console/MotionTracker");
  frames(2);  // the tracker request is answered by the service's next events
  console("press Canvas/Console/TrackerMapping");
  console("choose Canvas/Console/TrackerMappingPanel/List/Content/Row0/Bone 1");  // LeftElbow
  console("choose Canvas/Console/TrackerMappingPanel/List/Content/Row1/Bone 5");  // RightHand
  console("press Canvas/Console/TrackerMappingPanel/Close");
  // The bootstrap opens the camera again 0.1 s after start; the adapter reads its parameters and
  // starts the frames half a second after its own open, which must have been answered by then.
  frames(8);
  auto* cameraService = dynamic_cast<SimulatedCamera*>(&CameraBackend::current());
  ASSERT_NE(cameraService, nullptr);
  ASSERT_TRUE(cameraService->waitForOpens(std::chrono::seconds(5)));
  frames(32);
  ASSERT_FALSE(EnterpriseAPI_RGB::Ins->fx.empty());
  ASSERT_TRUE(cameraService->isDelivering());

  console("press Canvas/Collect/StartCollect");
  console("press Canvas/Collect/StartVideo");
  frames(1);  // the panel switches to recording
  framesInRealTime(160);  // 2.5 s of game time on the session clock
  console("press Canvas/Collect/StartCollect");
  EXPECT_EQ(console("show Canvas/Collect/TimeFrame"), "Canvas/Collect/TimeFrame text: 00:00:02\n");
  frames(4);  // the file stays open until the recorder's own stop
  console("press Canvas/Collect/StopRecord");
  frames(4);
  const std::vector<std::string> datagrams = receiver.drain();

  // The folder: Download/ + task ("Other": no task file) + / + start time + "-" + serial.
  const FTPManager& descriptor = *FTPManager::ins;
  const std::string time = descriptor.TimeFolder;
  ASSERT_TRUE(std::regex_match(time, std::regex(R"(\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d)"))) << time;
  const std::string serial = EnterpriseDevice::kDefaultSerial;
  const fs::path folder = dir / "sdcard" / "Download" / "Other" / (time + "-" + serial);
  EXPECT_EQ(descriptor.FolderPath, "/sdcard/Download/Other/" + time + "-" + serial + "/");
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.insert(entry.path().filename());
  EXPECT_EQ(files, (std::set<std::string>{"trackingData_" + time + ".txt", "CameraRecord_" + time + ".mp4",
                                          "camera_params.json"}));

  // The header, then one line per tick, each the very text of that tick's datagram.
  const std::vector<std::string> file = lines(readFile(folder / ("trackingData_" + time + ".txt")));
  ASSERT_GE(file.size(), 150u);
  const EnterpriseAPI_RGB& rgb = *EnterpriseAPI_RGB::Ins;
  EXPECT_TRUE(std::regex_match(file[0], std::regex(R"(\{"timeStampNs":\d+,"SN":")" + serial +
                                                   R"(","Version":"1\.0\.0","RGBcamera_Intrinsics":"[^"]+","RGBcamera_Extrinsics":"[^"]+"\})")))
      << file[0];
  EXPECT_NE(file[0].find("\"RGBcamera_Intrinsics\":\"" + rgb.fx + "," + rgb.fy + "," + rgb.cx + "," + rgb.cy + "\""),
            std::string::npos)
      << file[0];
  EXPECT_NE(file[0].find("\"RGBcamera_Extrinsics\":\"" + rgb.l_pos + "," + rgb.l_rot + "," + rgb.r_pos + "," + rgb.r_rot +
                         "\""),
            std::string::npos)
      << file[0];
  const std::vector<std::string> recorded(file.begin() + 1, file.end());
  const auto first = std::find(datagrams.begin(), datagrams.end(), recorded.front());
  ASSERT_NE(first, datagrams.end()) << "the first line was never sent";
  ASSERT_GE(datagrams.end() - first, static_cast<std::ptrdiff_t>(recorded.size()));
  EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), first));
  EXPECT_GT(first - datagrams.begin(), 0) << "datagrams went out before the recording";
  EXPECT_GT(datagrams.end() - (first + static_cast<std::ptrdiff_t>(recorded.size())), 0)
      << "and after the recorder's stop, without lines";
  for (const std::string& line : recorded) {
    ASSERT_NE(line.find("{\"bone\":\"LeftElbow\",\"sn\":\"T0001\""), std::string::npos) << line;
    ASSERT_NE(line.find("{\"bone\":\"RightHand\",\"sn\":\"T0002\""), std::string::npos) << line;
    ASSERT_NE(line.find("{\"bone\":\"\",\"sn\":\"T0003\""), std::string::npos) << line;
  }

  // The video and the camera parameters beside the tracking file; the writer finishes the video
  // on its own thread.
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       EnterpriseAPI_RGB::Ins->videoWriter()->isRecording() && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(readFile(folder / "camera_params.json"), readFile(dir / "sdcard" / "Documents" / "camera_params.json"));
  cv::VideoCapture video((folder / ("CameraRecord_" + time + ".mp4")).string());
  ASSERT_TRUE(video.isOpened());
  EXPECT_GT(video.get(cv::CAP_PROP_FRAME_COUNT), 0.0);
  EXPECT_EQ(video.get(cv::CAP_PROP_FRAME_WIDTH), rgb.width);

  // The row: serial first, the day, and 2.5 s rounded half to even.
  const std::string day = time.substr(0, 4) + time.substr(5, 2) + time.substr(8, 2);
  WriteDataToSqlite::ins->WaitForRecordRows();
  EXPECT_EQ(Sqlite_C::Single->TabToList<Table_RecordData>(Sqlite_C::kDataBase, serial + "-" + time),
            (std::vector<std::string>{serial + "-" + time, day, "2"}));
  EXPECT_EQ(Sqlite_C::Single->GetCount<Table_RecordData>(Sqlite_C::kDataBase), 1);
  EXPECT_TRUE(logged("Start Record Data"));
  EXPECT_TRUE(logged("Stop Record Data"));

  // The application again, on the same folders: the stream target is back on the console.
  quit();
  start();
  frames(1);
  EXPECT_EQ(console("show Canvas/Console/IP"), "Canvas/Console/IP input: 127.0.0.1\n");
  EXPECT_EQ(console("show Canvas/Console/Port"), "Canvas/Console/Port input: " + port + "\n");
}

// The README's first run: the demo script on the application's scene, in real time.
TEST_F(SessionEndToEndThreaded, TheDemoScriptRecordsAFewSecondsAndQuits) {
  testing::internal::CaptureStderr();
  start((fs::path(HC_SOURCE_DIR) / "scripts" / "demo.script").string());
  // About five seconds here; the deadline only keeps a script that never quits from hanging.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!engine_->quitRequested() && std::chrono::steady_clock::now() < until) framesInRealTime(1);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors.find("console:"), std::string::npos) << "every command of the script is taken:\n" << errors;
  ASSERT_TRUE(engine_->quitRequested()) << "the script did not reach its quit";
  // The quit's own hooks run when the engine ends; the audio's WAV may still be being written.
  HeadsetAudioRecorder::Ins->WaitForSaves();

  const fs::path other = dir / "sdcard" / "Download" / "Other";
  std::vector<fs::path> recordings;
  for (const auto& entry : fs::directory_iterator(other)) recordings.push_back(entry.path());
  ASSERT_EQ(recordings.size(), 1u);
  const std::string time = FTPManager::ins->TimeFolder;
  EXPECT_EQ(recordings[0].filename(), time + "-" + EnterpriseDevice::kDefaultSerial);
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(recordings[0])) files.insert(entry.path().filename());
  EXPECT_EQ(files, (std::set<std::string>{"trackingData_" + time + ".txt", "CameraRecord_" + time + ".mp4",
                                          "AudioRecord_" + time + ".wav", "camera_params.json"}));
  // About three seconds of ticks, each with the three trackers.
  const std::vector<std::string> file = lines(readFile(recordings[0] / ("trackingData_" + time + ".txt")));
  EXPECT_GT(file.size(), 120u);
  EXPECT_NE(file.back().find("\"sn\":\"T0003\""), std::string::npos) << file.back();
  WriteDataToSqlite::ins->WaitForRecordRows();
  EXPECT_EQ(Sqlite_C::Single->GetCount<Table_RecordData>(Sqlite_C::kDataBase), 1);
}

}  // namespace
