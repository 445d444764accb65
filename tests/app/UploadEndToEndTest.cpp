// The built application through its operator console, against a real FTP server and a real HTTP
// server for the collection-task list. The server address setting is a bare host, so
// the app reaches FTP on port 21 and the list on port 18888 of it: both servers answer on those
// ports of one loopback address of the test's own. The app logs in with its default login, "user"
// with an empty password: a user of that test server alone, no account of the machine.
//
// One run stores the address; the next fetches the list at start, a task is chosen on its row, a
// recording is made in continue mode (camera video and microphone audio), closed and uploaded: the
// three files arrive in <task>/<start time>-<serial>/, the local copies go, and continue mode opens
// the next recording.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/videoio.hpp>

#include "tests/support/AppProcess.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/PyFtpServer.h"

using namespace testing_support;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The app's default FTP login, a user of the test's own server only.
constexpr const char* kLogin = "user";

bool portFree(const std::string& address, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &at.sin_addr);
  const bool free = bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  close(fd);
  return free;
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.insert(entry.path().filename().string());
  return names;
}

std::string firstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string taskList() {
  return R"({"code":0,"msg":"ok","data":{"total":2,"cur_page":1,"page_size":20,"total_page":1,"list":[)"
         R"({"id":7,"taskId":1,"taskName":"walk","deviceType":"headset","creator":"c","collector":"k",)"
         R"("repeatCount":3,"completedCount":0,"uploadStatus":"pending","sample_video_path":"","sample_video_url":""},)"
         R"({"id":9,"taskId":2,"taskName":"wave","deviceType":"headset","creator":"c","collector":"k",)"
         R"("repeatCount":3,"completedCount":0,"uploadStatus":"pending","sample_video_path":"","sample_video_url":""}]}})";
}

// The servers on another loopback address than 127.0.0.1, at the ports the app's address implies.
class UploadEndToEndThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    // An address of the test's own whose FTP and list ports are both free.
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 20 && !ftp; ++attempt) {
      const std::string candidate = "127.0.0." + std::to_string(std::uniform_int_distribution<int>(2, 254)(random));
      if (!portFree(candidate, 21) || !portFree(candidate, 18888)) continue;
      auto server = std::make_unique<PyFtpServer>(
          PyFtpServer::Options{.openUser = kLogin, .address = candidate, .port = 21});
      try {
        server->start();
      } catch (const std::exception&) {
        continue;
      }
      ftp = std::move(server);
    }
    ASSERT_TRUE(ftp && ftp->running());
    address = ftp->address();
    http.routes().set_keep_alive_timeout(1);
    http.routes().Get("/api/upload-tasks", [this](const httplib::Request& request, httplib::Response& response) {
      ++listRequests;
      if (request.get_param_value("cur_page") != "1" || request.get_param_value("page_size") != "20") {
        response.status = 400;
        return;
      }
      response.set_content(taskList(), "application/json");
    });
    http.start(address, 18888);
    ASSERT_EQ(http.port(), 18888);
  }
  void TearDown() override {
    http.stop();
    ftp.reset();
  }

  std::vector<std::string> appArgs(const std::string& script) {
    writeFile(dir / "script.txt", script);
    return {"--data-dir", (dir / "data").string(), "--storage-root", (dir / "sdcard").string(), "--no-stdin",
            "--log-level", "info", "--script", (dir / "script.txt").string()};
  }

  TempDir dir;
  std::unique_ptr<PyFtpServer> ftp;
  std::string address;
  LoopbackHttpServer http;
  std::atomic<int> listRequests{0};
};

TEST_F(UploadEndToEndThreaded, AChosenTasksRecordingIsUploadedAndContinueModeRecordsOn) {
  const AppResult first = runApp(appArgs("type Canvas/Settings/ServerAddress " + address +
                                         "\n"
                                         "press Canvas/Settings/SetServerAddress\n"
                                         "quit\n"));
  ASSERT_EQ(first.exitCode, 0) << first.err;
  listRequests = 0;

  // Continue mode first: the stop while idle starts a recording 1 s of game time later, with
  // continue mode on.
  AppProcess app(appArgs(
      "wait 1.5\n"
      "show Canvas/Task/List/Content\n"
      "press Canvas/Task/List/Content/Row1\n"
      "call CollectSetting.StopRecordAndSave\n"
      "wait 3\n"
      "press Canvas/Collect/StartVideo\n"
      // A wait counts from the start of the frame it is given in, and starting the video writer
      // may take a long frame (sanitizer builds): a few frames first, so the audio starts for real.
      "frames 2\n"
      "press Canvas/Audio/Start\n"
      "frames 2\n"
      "wait 2.5\n"
      "press Canvas/Audio/StopAndSave\n"
      "press Canvas/Collect/StopRecord\n"
      "frames 2\n"
      "press Canvas/Upload/UpLoad\n"
      "wait 300\n"));
  // The rows come from the fetch at start; without them nothing further can work.
  if (!app.waitForOutput("Canvas/Task/List/Content/Row1/Name text: wave", 30)) {
    const AppResult early = app.stop();
    FAIL() << "the task list's rows never showed\n" << early.out << early.err;
  }

  const fs::path taskFolder = ftp->openHome() / "9";
  const fs::path local = dir / "sdcard" / "Download" / "Other";
  std::string recording;  // <start time>-<serial>
  bool arrived = false;
  bool recordingOn = false;
  const auto deadline = Clock::now() + std::chrono::seconds(90);
  while (Clock::now() < deadline && !(arrived && recordingOn)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::set<std::string> remote = namesIn(taskFolder);
    if (remote.size() != 1) continue;
    recording = *remote.begin();
    const std::string time = recording.substr(0, 19);
    arrived = namesIn(taskFolder / recording) ==
                  std::set<std::string>{"trackingData_" + time + ".txt", "CameraRecord_" + time + ".mp4",
                                        "AudioRecord_" + time + ".wav"} &&
              !fs::exists(local / recording / ("AudioRecord_" + time + ".wav"));
    recordingOn = namesIn(local).size() == 2;
  }
  const AppResult result = app.stop();
  // A clean end: no crash, and no sanitizer report in sanitizer builds.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_TRUE(arrived) << result.err;
  ASSERT_TRUE(recordingOn) << "continue mode did not open the next recording\n" << result.err;

  // The list came once, at start; the rows showed it and the second row's task was chosen.
  EXPECT_EQ(listRequests.load(), 1);
  EXPECT_NE(result.out.find("Canvas/Task/List/Content/Row0/Id text: 7:"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Canvas/Task/List/Content/Row1/Name text: wave"), std::string::npos) << result.out;

  // The three files, whole, on the server; gone from the headset but for the camera parameters.
  const std::string time = recording.substr(0, 19);
  const fs::path remote = taskFolder / recording;
  EXPECT_EQ(firstLine(remote / ("trackingData_" + time + ".txt")).rfind("{\"timeStampNs\":", 0), 0u);
  cv::VideoCapture video((remote / ("CameraRecord_" + time + ".mp4")).string());
  ASSERT_TRUE(video.isOpened());
  EXPECT_GT(video.get(cv::CAP_PROP_FRAME_COUNT), 0);
  const std::string wav = readFile(remote / ("AudioRecord_" + time + ".wav"));
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(namesIn(local / recording), std::set<std::string>{"camera_params.json"});
  for (const char* name : {"trackingData_", "CameraRecord_", "AudioRecord_"})
    EXPECT_NE(result.err.find(std::string("Upload ") + name + time), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("Upload refused"), std::string::npos) << result.err;

  // The next recording, opened by continue mode after the upload: a later start time, its own file.
  std::set<std::string> recordings = namesIn(local);
  recordings.erase(recording);
  ASSERT_EQ(recordings.size(), 1u);
  const std::string next = *recordings.begin();
  EXPECT_GT(next, recording);
  EXPECT_TRUE(fs::exists(local / next / ("trackingData_" + next.substr(0, 19) + ".txt")));
}

}  // namespace
