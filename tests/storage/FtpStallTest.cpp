// A server that stops answering must never hold the upload worker: each of the client's limits
// (connect, server reply, low speed) ends the request, and so does the caller's stop flag. The
// peers here are small fake servers, since a real one does not stall on request.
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

using namespace testing_support;
using UpLoad::UpLoadFiles;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

int listenOn(int backlog, int receiveBuffer = 0) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Set before listening, so that accepted connections offer a small window from the start.
  if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, backlog) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int portOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// An FTP server that misbehaves on purpose, one connection at a time, on its own thread.
//   Silent:    takes the connection and never says a word (not even its greeting).
//   StallData: answers the login and the commands before a transfer, opens the passive data
//              connection for STOR and then never reads from it.
class FakeFtpServer {
 public:
  enum class Mode { Silent, StallData };

  explicit FakeFtpServer(Mode mode) : mode_(mode), listener_(listenOn(8)) {
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeFtpServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  std::string rootUrl() const { return "ftp://127.0.0.1:" + std::to_string(portOf(listener_)) + "/"; }
  // Whether STOR's data connection was taken (the stall then is in the data, not the commands).
  bool dataStalled() const { return dataStalled_; }

 private:
  // Waits for `fd` to be readable; false once the server is stopping.
  bool waitReadable(int fd) {
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) == 1) return true;
    }
    return false;
  }

  void serve() {
    while (waitReadable(listener_)) {
      const int control = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (control < 0) continue;
      if (mode_ == Mode::Silent)
        holdUntilClosed(control);
      else
        converse(control);
      close(control);
    }
  }

  void holdUntilClosed(int fd) {
    char buffer[4096];
    while (waitReadable(fd))
      if (read(fd, buffer, sizeof buffer) <= 0) return;
  }

  static void say(int fd, const std::string& line) {
    const std::string text = line + "\r\n";
    [[maybe_unused]] const ssize_t n = write(fd, text.data(), text.size());
  }

  bool readLine(int fd, std::string& line) {
    line.clear();
    char c = 0;
    while (waitReadable(fd)) {
      if (read(fd, &c, 1) != 1) return false;
      if (c == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
      line += c;
    }
    return false;
  }

  void converse(int control) {
    int dataListener = -1;
    say(control, "220 fake");
    std::string line;
    while (readLine(control, line)) {
      const std::string verb = line.substr(0, line.find(' '));
      if (verb == "USER") say(control, "331 password please");
      else if (verb == "PASS") say(control, "230 in");
      else if (verb == "PWD") say(control, "257 \"/\" is the current directory");
      else if (verb == "CWD") say(control, "250 ok");
      else if (verb == "TYPE") say(control, "200 ok");
      else if (verb == "MKD") say(control, "257 made");
      else if (verb == "EPSV") {
        if (dataListener >= 0) close(dataListener);
        dataListener = listenOn(1, 4096);
        say(control, "229 Entering Extended Passive Mode (|||" + std::to_string(portOf(dataListener)) + "|)");
      } else if (verb == "STOR" && dataListener >= 0) {
        say(control, "150 go ahead");
        if (!waitReadable(dataListener)) break;
        const int data = accept4(dataListener, nullptr, nullptr, SOCK_CLOEXEC);
        dataStalled_ = true;
        // Never read: the client's buffers fill and its sending stops.
        holdUntilClosed(control);
        if (data >= 0) close(data);
        break;
      } else if (verb == "QUIT") {
        say(control, "221 bye");
        break;
      } else {
        say(control, "502 not here");
      }
    }
    if (dataListener >= 0) close(dataListener);
  }

  Mode mode_;
  int listener_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> dataStalled_{false};
  std::thread thread_;
};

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
  FakeFtpServer server(FakeFtpServer::Mode::Silent);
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
  const int listener = listenOn(0);
  ASSERT_GE(listener, 0);
  std::vector<int> fillers;
  for (int i = 0; i < 3; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(portOf(listener)));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    fillers.push_back(fd);
  }
  // The queue is full once the first filler's connection is made.
  pollfd made{fillers[0], POLLOUT, 0};
  ASSERT_EQ(poll(&made, 1, 30000), 1);
  UpLoadFiles::FTPCONSTR.set("ftp://127.0.0.1:" + std::to_string(portOf(listener)) + "/");
  UpLoadFiles::SetLimits({500, 60, 1024, 60});

  const auto started = Clock::now();
  EXPECT_FALSE(UpLoadFiles::CreateFolderOnFTP("/", "Other"));
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(15));
  EXPECT_TRUE(loggedContains("FTP error: ", engine::LogType::Error));
  for (int fd : fillers) close(fd);
  close(listener);
}

TEST_F(FtpStallTest, AServerThatStopsTakingDataEndsAtTheLowSpeedLimit) {
  FakeFtpServer server(FakeFtpServer::Mode::StallData);
  UpLoadFiles::FTPCONSTR.set(server.rootUrl());
  UpLoadFiles::SetLimits({2000, 60, 1024, 1});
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
  FakeFtpServer server(FakeFtpServer::Mode::StallData);
  UpLoadFiles::FTPCONSTR.set(server.rootUrl());
  // Limits far away, so that only the flag can end it soon.
  UpLoadFiles::SetLimits({10000, 60, 1024, 60});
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
