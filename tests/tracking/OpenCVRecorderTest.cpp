// The MP4 video writer: frames in from another thread, the file read back with OpenCV.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/CameraTestPattern.h"
#include "tests/support/EngineFixture.h"
#include "tests/tracking/FileSizeLimit.h"
#include "tests/tracking/OpenCVRecorderReadBack.h"
#include "tracking/OpenCVRecorder.h"

using namespace std::chrono_literals;

namespace {

struct Rgb {
  int r, g, b;
};

Rgb colourOf(int i) { return {30 + (i * 47) % 200, 220 - (i * 31) % 180, 40 + (i * 71) % 190}; }

std::vector<std::uint8_t> flatFrame(int w, int h, Rgb c) {
  std::vector<std::uint8_t> f(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t p = 0; p < f.size(); p += 4) {
    f[p] = static_cast<std::uint8_t>(c.r);
    f[p + 1] = static_cast<std::uint8_t>(c.g);
    f[p + 2] = static_cast<std::uint8_t>(c.b);
    f[p + 3] = 255;
  }
  return f;
}

using Video = testing_support::ReadBackVideo;
Video readVideo(const std::string& path) { return testing_support::readBackVideo(path); }

// Feeds frames without outrunning the writer, so that none is dropped.
void feedPaced(OpenCVRecorder& writer, const std::vector<std::vector<std::uint8_t>>& frames) {
  for (std::size_t i = 0; i < frames.size(); ++i) {
    while (i - writer.framesWritten() >= 20) std::this_thread::sleep_for(1ms);
    writer.EnqueueFrame(frames[i]);
  }
}

class OpenCVRecorderThreaded : public testing_support::EngineFixture {};

}  // namespace

TEST_F(OpenCVRecorderThreaded, WritesEveryFrameInOrderWithItsColours) {
  constexpr int w = 96, h = 64, n = 45;
  const std::string path = (temp_ / "colours.mp4").string();
  std::vector<std::vector<std::uint8_t>> frames;
  for (int i = 0; i < n; ++i) frames.push_back(flatFrame(w, h, colourOf(i)));
  {
    OpenCVRecorder writer(w, h, 30, path);
    ASSERT_TRUE(writer.isRecording());
    // The camera service's thread is the producer.
    std::thread camera([&] { feedPaced(writer, frames); });
    camera.join();
    writer.Release();  // right after the last frame: the tail must still be written
    EXPECT_EQ(writer.framesWritten(), static_cast<std::size_t>(n));
    EXPECT_EQ(writer.framesDropped(), 0u);
    EXPECT_EQ(writer.buffersAllocated(), 30u);
  }
  EXPECT_TRUE(loggedContains("[OpenCV] Recording started: " + path, engine::LogType::Error));
  EXPECT_TRUE(loggedContains("[OpenCV] Recording stopped and saved.", engine::LogType::Info));

  const Video v = readVideo(path);
  EXPECT_NEAR(v.fps, 30.0, 0.01);
  ASSERT_EQ(v.frames.size(), static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(v.frames[i].cols, w);
    ASSERT_EQ(v.frames[i].rows, h);
    const cv::Vec3b bgr = v.frames[i].at<cv::Vec3b>(h / 2, w / 2);
    const Rgb want = colourOf(i);
    EXPECT_NEAR(bgr[2], want.r, 6) << "frame " << i << " red";
    EXPECT_NEAR(bgr[1], want.g, 6) << "frame " << i << " green";
    EXPECT_NEAR(bgr[0], want.b, 6) << "frame " << i << " blue";
  }
}

TEST_F(OpenCVRecorderThreaded, AFloodDropsFramesButKeepsTheRestInOrder) {
  // The encoder is held while the camera floods, so the pool fills whatever the machine's speed:
  // the first 30 frames are kept, the other 170 dropped, and the kept ones are written in order.
  constexpr int w = 640, h = 480, n = 200;
  const std::string path = (temp_ / "flood.mp4").string();
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(w) * h * 4);
  OpenCVRecorder writer(w, h, 30, path);
  writer.HoldWriting();
  std::thread camera([&] {
    for (int i = 0; i < n; ++i) {
      CameraTestPattern::draw(frame.data(), w, h, static_cast<std::uint64_t>(i));
      writer.EnqueueFrame(frame);
    }
  });
  camera.join();
  EXPECT_EQ(writer.framesDropped(), static_cast<std::size_t>(n - OpenCVRecorder::kPoolBuffers));
  writer.ResumeWriting();
  writer.Release();
  EXPECT_EQ(writer.framesWritten(), static_cast<std::size_t>(OpenCVRecorder::kPoolBuffers));
  EXPECT_EQ(writer.framesDropped(), static_cast<std::size_t>(n - OpenCVRecorder::kPoolBuffers));
  EXPECT_EQ(writer.buffersAllocated(), 30u) << "no buffer beyond the pool";

  const Video v = readVideo(path);
  ASSERT_EQ(v.frames.size(), static_cast<std::size_t>(OpenCVRecorder::kPoolBuffers));
  for (std::size_t i = 0; i < v.frames.size(); ++i) {
    const cv::Mat& f = v.frames[i];
    EXPECT_EQ(CameraTestPattern::read(f.data, f.cols, f.rows, 3, f.step), std::optional<std::uint32_t>(static_cast<std::uint32_t>(i)));
  }
}

TEST_F(OpenCVRecorderThreaded, TheFileBeingWrittenAlreadyPlaysAllButItsLastTwoSeconds) {
  // What a kill would leave: the file as it is while the writer still runs. Every frame the
  // encoder has taken is at most two seconds (60 frames) from being readable in the file.
  constexpr int w = 320, h = 240, n = 150;
  const std::string path = (temp_ / "growing.mp4").string();
  std::vector<std::vector<std::uint8_t>> frames(n, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4));
  for (int i = 0; i < n; ++i) CameraTestPattern::draw(frames[i].data(), w, h, static_cast<std::uint64_t>(i));
  OpenCVRecorder writer(w, h, 30, path);
  feedPaced(writer, frames);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (writer.framesWritten() < static_cast<std::size_t>(n) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(writer.framesWritten(), static_cast<std::size_t>(n));

  const Video growing = readVideo(path);
  ASSERT_GE(growing.frames.size(), static_cast<std::size_t>(n - 60));
  for (std::size_t i = 0; i < growing.frames.size(); ++i) {
    const cv::Mat& f = growing.frames[i];
    ASSERT_EQ(CameraTestPattern::read(f.data, f.cols, f.rows, 3, f.step), std::optional<std::uint32_t>(static_cast<std::uint32_t>(i)));
  }
  writer.Release();
  EXPECT_EQ(readVideo(path).frames.size(), static_cast<std::size_t>(n));
}

// Reads everything a pipe's writer sends into a file, from when it is started.
class PipeDrain {
 public:
  PipeDrain(std::string fifo, std::string copy) : fifo_(std::move(fifo)), copy_(std::move(copy)) {}
  // A test that ended early leaves no reader waiting for a writer that never comes: a writer of
  // our own opens and closes the pipe, which ends the reader.
  ~PipeDrain() {
    start();
    if (thread_.joinable()) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      int fd = -1;
      while ((fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (fd >= 0) ::close(fd);
    }
    join();
  }
  void start() {
    if (started_) return;
    started_ = true;
    thread_ = std::thread([this] {
      const int fd = ::open(fifo_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return;
      std::ofstream out(copy_, std::ios::binary);
      char buffer[65536];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.write(buffer, n);
      ::close(fd);
    });
  }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::string fifo_, copy_;
  bool started_ = false;
  std::thread thread_;
};

TEST_F(OpenCVRecorderThreaded, OpeningAndFinishingTheFileNeverHoldTheCaller) {
  // The file is a pipe nobody reads yet: opening it waits until a reader comes. The owner's calls
  // return all the same, and the frames queued meanwhile are written, in order, once it opens.
  constexpr int w = 192, h = 96, n = 12;
  const std::string fifo = (temp_ / "video.pipe").string();
  const std::string copy = (temp_ / "video.mp4").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  PipeDrain drain(fifo, copy);
  auto made = std::async(std::launch::async, [&] { return std::make_unique<OpenCVRecorder>(w, h, 30, fifo); });
  if (made.wait_for(10s) != std::future_status::ready) {
    drain.start();
    made.wait();
    FAIL() << "the constructor waited for the file to open";
  }
  const std::unique_ptr<OpenCVRecorder> writer = made.get();
  EXPECT_TRUE(writer->isRecording());
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(w) * h * 4);
  for (int i = 0; i < n; ++i) {
    CameraTestPattern::draw(frame.data(), w, h, static_cast<std::uint64_t>(i));
    writer->EnqueueFrame(frame);
  }
  writer->ReleaseWithoutWaiting();
  EXPECT_EQ(writer->framesWritten(), 0u) << "nothing can be written before the file opens";
  EXPECT_TRUE(writer->isRecording()) << "the video is still being written";

  drain.start();
  writer->Release();
  drain.join();
  EXPECT_FALSE(writer->isRecording());
  EXPECT_EQ(writer->framesWritten(), static_cast<std::size_t>(n));
  const Video v = readVideo(copy);
  ASSERT_EQ(v.frames.size(), static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const cv::Mat& f = v.frames[static_cast<std::size_t>(i)];
    EXPECT_EQ(CameraTestPattern::read(f.data, f.cols, f.rows, 3, f.step), std::optional<std::uint32_t>(static_cast<std::uint32_t>(i)));
  }
}

TEST_F(OpenCVRecorderThreaded, ReleaseWritesEveryQueuedFrameEvenWhileHeld) {
  constexpr int w = 64, h = 48;
  const std::string path = (temp_ / "held.mp4").string();
  OpenCVRecorder writer(w, h, 30, path);
  writer.HoldWriting();
  for (int i = 0; i < 5; ++i) writer.EnqueueFrame(flatFrame(w, h, {10, 20, 30}));
  writer.Release();
  EXPECT_EQ(writer.framesWritten(), 5u);
  EXPECT_EQ(readVideo(path).frames.size(), 5u);
}

TEST_F(OpenCVRecorderThreaded, ShortFramesAndFramesAfterReleaseAreIgnored) {
  constexpr int w = 64, h = 48;
  const std::string path = (temp_ / "short.mp4").string();
  OpenCVRecorder writer(w, h, 30, path);
  std::vector<std::uint8_t> shortFrame(static_cast<std::size_t>(w) * h * 4 - 1, 128);
  writer.EnqueueFrame(shortFrame);
  writer.EnqueueFrame({});
  writer.EnqueueFrame(flatFrame(w, h, {10, 20, 30}));
  writer.Release();
  EXPECT_EQ(writer.framesWritten(), 1u);
  EXPECT_EQ(writer.framesDropped(), 2u);
  writer.EnqueueFrame(flatFrame(w, h, {10, 20, 30}));
  writer.Release();
  EXPECT_EQ(writer.framesWritten(), 1u);
  EXPECT_EQ(readVideo(path).frames.size(), 1u);
}

TEST_F(OpenCVRecorderThreaded, AWriterThatCannotOpenIgnoresFramesAndStillReports) {
  for (const std::string& path : {std::string(), (temp_ / "missing" / "folder" / "x.mp4").string()}) {
    clearLog();
    OpenCVRecorder writer(64, 48, 30, path);
    // The file is opened on the write thread.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (writer.isRecording() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(writer.isRecording());
    EXPECT_TRUE(loggedContains("[OpenCV] Failed to open VideoWriter at " + path +
                                   ". Try changing extension to .avi or codec to MJPG.",
                               engine::LogType::Error));
    writer.EnqueueFrame(flatFrame(64, 48, {1, 2, 3}));
    writer.Release();
    writer.Release();
    EXPECT_EQ(writer.framesWritten(), 0u);
    int stopped = 0;
    for (const auto& m : logged())
      if (m.text == "[OpenCV] Recording stopped and saved.") ++stopped;
    EXPECT_EQ(stopped, 2) << "each Release reports";
  }
}

TEST_F(OpenCVRecorderThreaded, AStorageThatFillsUpLosesTheFramesFromThenOnWithAnErrorEachAndTheRecordingStillEnds) {
  // The file may grow to 12 KiB: the moving pattern fills that in about 4 s of frames.
  constexpr int w = 320, h = 240, n = 300;
  const std::string path = (temp_ / "full.mp4").string();
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(w) * h * 4);
  std::size_t written = 0;
  {
    testing_support::FileSizeLimit full(12 * 1024);
    ASSERT_TRUE(full.ok());
    OpenCVRecorder writer(w, h, 30, path);
    // In batches the pool can hold, each written before the next: no frame is dropped, however
    // fast the machine.
    for (int i = 0; i < n; ++i) {
      if (i % OpenCVRecorder::kPoolBuffers == 0) writer.HoldWriting();
      CameraTestPattern::draw(frame.data(), w, h, static_cast<std::uint64_t>(i));
      writer.EnqueueFrame(frame);
      if ((i + 1) % OpenCVRecorder::kPoolBuffers == 0) {
        writer.ResumeWriting();
        const std::size_t done = static_cast<std::size_t>(i + 1);
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        const auto handled = [&] {
          return writer.framesWritten() + static_cast<std::size_t>(countLogged("[OpenCV] Write error: ", engine::LogType::Error));
        };
        while (handled() < done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
      }
    }
    writer.Release();
    EXPECT_FALSE(writer.isRecording());
    EXPECT_EQ(writer.framesDropped(), 0u);
    written = writer.framesWritten();
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, static_cast<std::size_t>(n)) << "the storage never filled";
    // One error for each frame that could not be written, and one for the finish; the system's
    // reason is in them.
    EXPECT_EQ(countLogged("[OpenCV] Write error: FragmentedMp4Writer: ", engine::LogType::Error), static_cast<int>(n - written) + 1);
    EXPECT_TRUE(loggedContains("[OpenCV] Write error: FragmentedMp4Writer: cannot write the file: File too large",
                               engine::LogType::Error));
    EXPECT_TRUE(loggedContains("[OpenCV] Recording stopped and saved.", engine::LogType::Info));
  }
  // The frames before the storage filled are in the file, in order.
  const Video v = readVideo(path);
  ASSERT_GE(v.frames.size(), 15u);
  EXPECT_LE(v.frames.size(), written);
  for (std::size_t i = 0; i < v.frames.size(); ++i) {
    const cv::Mat& f = v.frames[i];
    ASSERT_EQ(CameraTestPattern::read(f.data, f.cols, f.rows, 3, f.step), std::optional<std::uint32_t>(static_cast<std::uint32_t>(i)));
  }
}
