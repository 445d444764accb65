// The media-codec writer: the semi-planar conversion exactly, and whole recordings through the
// codec and muxer stand-in, read back with OpenCV.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/MediaCodec.h"
#include "tests/support/EngineFixture.h"
#include "tests/tracking/OpenCVRecorderReadBack.h"
#include "tracking/NativeCameraRecorder.h"

using namespace std::chrono_literals;

namespace {

struct Rgb {
  int r, g, b;
};

std::vector<std::uint8_t> picture(int w, int h, const std::vector<Rgb>& pixels) {
  std::vector<std::uint8_t> p;
  for (int i = 0; i < w * h; ++i) {
    const Rgb c = pixels[static_cast<std::size_t>(i) % pixels.size()];
    p.insert(p.end(), {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g), static_cast<std::uint8_t>(c.b), 77});
  }
  return p;
}

std::vector<std::uint8_t> convert(int w, int h, const std::vector<std::uint8_t>& rgba, std::size_t extra = 0) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 3 / 2 + extra, 0xEE);
  NativeCameraRecorder::RgbaToNv21(rgba, out, w, h);
  return out;
}

Rgb colourOf(int i) { return {40 + (i * 53) % 180, 210 - (i * 37) % 170, 30 + (i * 61) % 200}; }

}  // namespace

TEST(NativeCameraRecorder, ConvertsFlatColoursAsTheBt601Table) {
  const struct {
    Rgb in;
    int y, u, v;
  } table[] = {
      {{255, 255, 255}, 235, 128, 128}, {{0, 0, 0}, 16, 128, 128},     {{255, 0, 0}, 82, 90, 240},
      {{0, 255, 0}, 144, 54, 34},       {{0, 0, 255}, 41, 240, 110},   {{128, 128, 128}, 126, 128, 128},
      // Negative sums shift toward minus infinity: -4972 >> 8 is -20 and -19172 >> 8 is -75
      // (division would give 109 and 54).
      {{10, 200, 90}, 128, 108, 53},
  };
  for (const auto& row : table) {
    const auto out = convert(2, 2, picture(2, 2, {row.in}));
    ASSERT_EQ(out.size(), 6u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], row.y) << row.in.r << "," << row.in.g << "," << row.in.b;
    EXPECT_EQ(out[4], row.u) << "U comes first";
    EXPECT_EQ(out[5], row.v);
  }
}

TEST(NativeCameraRecorder, ChromaComesFromTheTopLeftPixelOfEachBlock) {
  // 4 x 2: the two blocks' top-left pixels are red and blue; the others would average away.
  const std::vector<Rgb> pixels = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255},
                                   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0}};
  const auto out = convert(4, 2, picture(4, 2, pixels));
  const std::vector<std::uint8_t> want = {82, 144, 41, 235, 16, 16, 16, 16, 90, 240, 240, 110};
  EXPECT_EQ(out, want);
}

TEST(NativeCameraRecorder, OddSizesStayInsideTheirArrays) {
  // 3 x 3: 13 bytes, room for two chroma pairs of the four blocks.
  auto out = convert(3, 3, picture(3, 3, {{0, 0, 255}}));
  ASSERT_EQ(out.size(), 13u);
  EXPECT_EQ(out[9], 240);
  EXPECT_EQ(out[10], 110);
  EXPECT_EQ(out[11], 240);
  EXPECT_EQ(out[12], 110);
  // A source shorter than the picture converts nothing.
  std::vector<std::uint8_t> small(10, 1), target(13, 0xEE);
  NativeCameraRecorder::RgbaToNv21(small, target, 3, 3);
  EXPECT_EQ(target, std::vector<std::uint8_t>(13, 0xEE));
}

namespace {

using Video = testing_support::ReadBackVideo;
Video readVideo(const std::string& path) { return testing_support::readBackVideo(path); }

class NativeCameraRecorderThreaded : public testing_support::EngineFixture {
 protected:
  void TearDown() override {
    MediaCodec::simulateInputBufferCapacity(0);
    EngineFixture::TearDown();
  }
};

}  // namespace

TEST_F(NativeCameraRecorderThreaded, EveryQueuedFrameReachesTheFileIncludingTheTail) {
  constexpr int w = 96, h = 64, n = 36;
  const std::string path = (temp_ / "native.mp4").string();
  {
    NativeCameraRecorder recorder(w, h, 30, path);
    EXPECT_TRUE(loggedContains("[Recorder] Init Success: 96x64", engine::LogType::Info));
    std::thread camera([&] {
      for (int i = 0; i < n; ++i) {
        const auto frame = picture(w, h, {colourOf(i)});
        // At most 6 wait; the camera is paced so that none is dropped.
        while (recorder.framesEncoded() + 4 < static_cast<std::size_t>(i)) std::this_thread::sleep_for(1ms);
        recorder.EnqueueFrame(frame);
      }
    });
    camera.join();
    recorder.Dispose();
    EXPECT_EQ(recorder.framesEncoded(), static_cast<std::size_t>(n));
    EXPECT_EQ(recorder.framesDropped(), 0u);
  }
  EXPECT_TRUE(loggedContains("[Recorder] Muxer Started! Data is flowing!", engine::LogType::Info));
  EXPECT_TRUE(loggedContains("[Recorder] File Saved! Size > 0 now?", engine::LogType::Info));

  const Video v = readVideo(path);
  EXPECT_NEAR(v.fps, 30.0, 0.01);
  ASSERT_EQ(v.frames.size(), static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(v.frames[i].cols, w);
    ASSERT_EQ(v.frames[i].rows, h);
    const cv::Vec3b bgr = v.frames[i].at<cv::Vec3b>(h / 2, w / 2);
    const Rgb want = colourOf(i);
    EXPECT_NEAR(bgr[2], want.r, 8) << "frame " << i << " red";
    EXPECT_NEAR(bgr[1], want.g, 8) << "frame " << i << " green";
    EXPECT_NEAR(bgr[0], want.b, 8) << "frame " << i << " blue";
  }
  // Frame i is presented at i x 1,000,000 / 30 microseconds: the eleventh at 333,333.
  EXPECT_NEAR(v.timesMs[0], 0.0, 0.02);
  EXPECT_NEAR(v.timesMs[10], 333.333, 0.02);
}

TEST_F(NativeCameraRecorderThreaded, DroppedFramesAndAFileWithoutVideo) {
  constexpr int w = 64, h = 48;
  const std::string path = (temp_ / "empty.mp4").string();
  {
    NativeCameraRecorder recorder(w, h, 30, path);
    recorder.EnqueueFrame(std::vector<std::uint8_t>(w * h * 4 - 1));  // short: would be read past its end
    recorder.Dispose();
    EXPECT_EQ(recorder.framesDropped(), 1u);
    EXPECT_EQ(recorder.framesEncoded(), 0u);
    recorder.EnqueueFrame(picture(w, h, {{1, 2, 3}}));  // after Dispose
    EXPECT_EQ(recorder.framesDropped(), 2u);
  }
  // Disposed before the encoder had any output: the muxer was never started.
  EXPECT_FALSE(loggedContains("[Recorder] Muxer Started!"));
  EXPECT_TRUE(readVideo(path).frames.empty());
}

TEST_F(NativeCameraRecorderThreaded, AFrameLargerThanTheCodecsInputBufferIsDropped) {
  constexpr int w = 64, h = 48;
  MediaCodec::simulateInputBufferCapacity(w * h);  // smaller than one 4:2:0 picture
  const std::string path = (temp_ / "small-input.mp4").string();
  NativeCameraRecorder recorder(w, h, 30, path);
  for (int i = 0; i < 5; ++i) {
    recorder.EnqueueFrame(picture(w, h, {colourOf(i)}));
    std::this_thread::sleep_for(10ms);
  }
  recorder.Dispose();
  EXPECT_EQ(recorder.framesEncoded(), 0u);
  EXPECT_EQ(recorder.framesDropped(), 5u);
}

TEST_F(NativeCameraRecorderThreaded, MoreThanFiveWaitingFramesAreDropped) {
  // The encoder is held while the camera floods, so the queue fills whatever the machine's speed:
  // six frames wait (a frame is dropped once more than five do), the other 54 are dropped.
  constexpr int w = 1280, h = 720, n = 60;
  constexpr std::size_t kept = NativeCameraRecorder::kMaxQueued + 1;
  const std::string path = (temp_ / "flood.mp4").string();
  NativeCameraRecorder recorder(w, h, 30, path);
  recorder.HoldEncoding();
  const auto frame = picture(w, h, {{100, 150, 200}});
  for (int i = 0; i < n; ++i) recorder.EnqueueFrame(frame);
  EXPECT_EQ(recorder.framesDropped(), n - kept);
  EXPECT_EQ(recorder.framesEncoded(), 0u);
  recorder.Dispose();
  EXPECT_EQ(recorder.framesEncoded(), kept);
  EXPECT_EQ(recorder.framesDropped(), n - kept);
  EXPECT_EQ(readVideo(path).frames.size(), kept);
}
