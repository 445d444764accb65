// A server that stops answering must never hold the upload worker: each of the client's limits
// (connect, server reply, low speed) ends the request, and so does the caller's stop flag. The
// peers here are scripted servers, since a real one does not stall on request.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "storage/UpLoadFiles.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/ScriptedFtpServer.h"

using namespace testing_support;
using UpLoad::UpLoadFiles;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

class FtpStallTest : public EngineFixture {
 protected:
  void TearDown() override {
    UpLoadFiles::FTPCONSTR.set("");
    UpLoadFiles::SetLimits({});
    EngineFixture::TearDown();
  }
  fs::path bigLocalFile() {
    const fs::path file = temp_ / "CameraRecord.mp4";
    writeFile(file, std::string(32 * 1024 * 1024, 'v'));
    return file;
  }
  std::atomic<float> progress{0.0f};
  std::atomic<bool> done{false};
};

TEST_F(FtpStallTest, AServerThatNeverAnswersEndsAtTheReplyTimeOut) {
  ScriptedFtpServer server({.silent = true});
  UpLoadFiles::FTPCONSTR.set(server.rootUrl());
  // The bounds below leave a loaded machine room and stay far below the limits not under test.
  UpLoadFiles::SetLimits({2000, 1, 1024, 60});
  const fs::path file = temp_ / "a.txt";
  writeFile(file, "a");

  auto started = Clock::now();
  EXPECT_FALSE(UpLoadFiles::CreateFolderOnFTP("/", "Other"));
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(15));
  EXPECT_TRUE(loggedContains("FTP error: ", engine::LogType::Error));

  started = Clock::now();
  // The listing and the folder request each wait one reply time-out.
  EXPECT_FALSE(UpLoadFiles::UploadFiles("Other/T/", file.string(), "a.txt", progress, done));
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(25));
  EXPECT_TRUE(loggedContains("Cannot upload due to: ", engine::LogType::Error));
  EXPECT_TRUE(loggedContains("Upload a.txt failed: ", engine::LogType::Error));
}

TEST_F(FtpStallTest, AServerThatTakesNoConnectionEndsAtTheConnectTimeOut) {
  // A listener that never accepts, with its one-place queue taken: further connection attempts
  // get no answer at all.
  const int listener = ListenOnLoopback(0);
  ASSERT_GE(listener, 0);
  std::vector<int> fillers;
  for (int i = 0; i < 3; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(PortOf(listener)));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    fillers.push_back(fd);
  }
  // The queue is full once the first filler's connection is made.
  pollfd made{fillers[0], POLLOUT, 0};
  ASSERT_EQ(poll(&made, 1, 30000), 1);
  UpLoadFiles::FTPCONSTR.set("ftp://127.0.0.1:" + std::to_string(PortOf(listener)) + "/");
  UpLoadFiles::SetLimits({500, 60, 1024, 60});

  const auto started = Clock::now();
  EXPECT_FALSE(UpLoadFiles::CreateFolderOnFTP("/", "Other"));
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(15));
  EXPECT_TRUE(loggedContains("FTP error: ", engine::LogType::Error));
  for (int fd : fillers) close(fd);
  close(listener);
}

TEST_F(FtpStallTest, AServerThatStopsTakingDataEndsAtTheLowSpeedLimit) {
  ScriptedFtpServer server({.stallData = true});
  UpLoadFiles::FTPCONSTR.set(server.rootUrl());
  UpLoadFiles::SetLimits({2000, 60, 1024, 1});
  // The scripted server makes a folder only inside one it has: the upload's own is made below.
  ASSERT_TRUE(UpLoadFiles::CreateFolderOnFTP("/", "Other"));
  const fs::path file = bigLocalFile();

  const auto started = Clock::now();
  EXPECT_FALSE(UpLoadFiles::UploadFiles("Other/T/", file.string(), "CameraRecord.mp4", progress, done));
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(25));
  EXPECT_TRUE(server.dataStalled());
  EXPECT_FALSE(done);
  EXPECT_LT(progress.load(), 100.0f);
  EXPECT_FALSE(loggedContains("Finish"));
}

class FtpStallThreaded : public FtpStallTest {};

TEST_F(FtpStallThreaded, RaisingTheStopFlagEndsAStalledUploadAtOnce) {
  ScriptedFtpServer server({.stallData = true});
  UpLoadFiles::FTPCONSTR.set(server.rootUrl());
  // Limits far away, so that only the flag can end it soon.
  UpLoadFiles::SetLimits({10000, 60, 1024, 60});
  ASSERT_TRUE(UpLoadFiles::CreateFolderOnFTP("/", "Other"));
  const fs::path file = bigLocalFile();
  std::atomic<bool> stop{false};

  auto upload = std::async(std::launch::async, [&] {
    return UpLoadFiles::UploadFiles("Other/T/", file.string(), "CameraRecord.mp4", progress, done, &stop);
  });
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!server.dataStalled() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(server.dataStalled());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto raised = Clock::now();
  stop = true;
  ASSERT_EQ(upload.wait_for(std::chrono::seconds(45)), std::future_status::ready);
  EXPECT_LT(Clock::now() - raised, std::chrono::seconds(15));
  EXPECT_FALSE(upload.get());
  EXPECT_FALSE(done);

  // A raised flag also keeps the next request from starting.
  const auto again = Clock::now();
  EXPECT_FALSE(UpLoadFiles::MakeDir("Other/T2/", &stop));
  EXPECT_LT(Clock::now() - again, std::chrono::seconds(10));
}

}  // namespace
