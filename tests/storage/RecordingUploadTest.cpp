// The upload control on the main thread: what it refuses before any request goes out, the progress
// panels' rounding, and the test control's download.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/Paths.h"
#include "tests/storage/RecordingUploadFixture.h"
#include "tests/support/PyFtpServer.h"

using namespace storage_testing;
using testing_support::readFile;
using testing_support::PyFtpServer;
using UpLoad::UpLoadFiles;
namespace fs = std::filesystem;

namespace {

class RecordingUploadTest : public RecordingUploadFixture {
 protected:
  void useServer(const PyFtpServer& server) {
    UpLoadFiles::FTPCONSTR.set(server.rootUrl());
    UpLoadFiles::FTPUSERNAME.set(server.user());
    UpLoadFiles::FTPPASSWORD.set(server.password());
  }
};

TEST_F(RecordingUploadTest, AnUploadIsRefusedWhileItsFilesAreNotFinishedOrNamed) {
  PyFtpServer server;
  server.start();
  useServer(server);
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string logged;
  };
  const Case cases[] = {
      {"the recording is still open", [this] { recordingOpen = true; },
       "[FTPManager] Upload refused: the recording is still open"},
      {"the video is still being written", [this] { videoWriting = true; },
       "[FTPManager] Upload refused: the video is still being written"},
      {"the audio is still captured", [this] { audioCaptured = true; },
       "[FTPManager] Upload refused: the audio is still being captured"},
      {"no recording yet",
       [this] {
         manager->TimeFolder.clear();
         manager->TrackerPointFile.clear();
         manager->TrackerPointFilePath.clear();
       },
       "[FTPManager] Upload refused: no recording has been made yet"},
      {"a task folder that is no plain folder name", [this] { manager->TaskFolder = "../7"; },
       "[FTPManager] Upload refused: the task folder \"../7\" is not one plain folder name"},
      {"a task folder \"..\"", [this] { manager->TaskFolder = ".."; },
       "[FTPManager] Upload refused: the task folder \"..\" is not one plain folder name"},
      {"a task folder \".\"", [this] { manager->TaskFolder = "."; },
       "[FTPManager] Upload refused: the task folder \".\" is not one plain folder name"},
      {"a task folder with a slash", [this] { manager->TaskFolder = "7/8"; },
       "[FTPManager] Upload refused: the task folder \"7/8\" is not one plain folder name"},
      {"a serial number with a slash",
       [this] { manager->hooks.serialNumber = [] { return std::string("a/b"); }; },
       "is not one plain folder name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    recordingOpen = videoWriting = audioCaptured = false;
    manager->hooks.serialNumber = [] { return std::string(kSerial); };
    manager->TaskFolder = "7";
    const Recording r = record("2026-04-01-10-00-00", "t", "v", std::string("a"));
    c.arrange();
    manager->UpLoad();
    EXPECT_FALSE(manager->uploadRunning());
    EXPECT_TRUE(loggedContains(c.logged, engine::LogType::Warning));
    frames(40);
    EXPECT_EQ(judged, 0);
    EXPECT_FALSE(txt.object->activeSelf());
    EXPECT_TRUE(fs::exists(r.local(r.tracking)) && fs::exists(r.local(r.video)) && fs::exists(r.local(r.audio)));
  }
  EXPECT_EQ(server.protocolLog().find("FTP command"), std::string::npos) << "nothing may reach the server";
}

TEST_F(RecordingUploadTest, ThePanelsShowThePercentagesRoundedHalfToEven) {
  struct Case {
    float percentage;
    const char* label;
    float bar;
  };
  const Case cases[] = {{12.5f, "12%", 12.0f}, {13.5f, "14%", 14.0f}, {2.5f, "2%", 2.0f}, {37.4f, "37%", 37.0f},
                        {99.6f, "100%", 100.0f}, {100.0f, "100%", 100.0f}, {0.0f, "0%", 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    manager->upload_txt = c.percentage;
    manager->upload_mp4 = c.percentage;
    manager->upload_wav = c.percentage;
    frames(1);
    for (const Panel* p : {&txt, &mp4, &wav}) {
      EXPECT_EQ(p->value->text(), c.label);
      EXPECT_FLOAT_EQ(p->slider->value(), c.bar);
    }
  }
}

TEST_F(RecordingUploadTest, TheTestControlDownloadsIntoTheDataFolder) {
  PyFtpServer server;
  server.start();
  useServer(server);
  server.putUserFile("testFTP.txt", "from the server\n");
  fs::create_directories(engine::Paths::dataFolder());
  manager->DownLoad();
  EXPECT_EQ(readFile(engine::Paths::dataFolder() / "testFTP.txt"), "from the server\n");
}

}  // namespace
