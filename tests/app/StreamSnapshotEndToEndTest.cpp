// The console's snapshot in the application's own scene: the picture is written on a worker, the
// console's line comes once the file is whole, and a quit right after the command still leaves a
// whole file and its line. The suite name leaves it out of the ThreadSanitizer run: the image
// writer's libraries (OpenCV's thread pool, GDAL's locks) are not built for it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "stream/StreamImage.h"
#include "tests/app/AppSceneFixture.h"
#include "tests/stream/PngHeader.h"

using namespace testing_support;

namespace {

class StreamSnapshotEndToEnd : public AppSceneFixture {
 protected:
  // A picture on the panel's image, as a stream that stopped leaves it.
  void showPicture(int width, int height, std::uint64_t sequence) {
    auto frame = std::make_shared<ZEDStreaming::VideoFrame>();
    frame->width = width;
    frame->height = height;
    frame->sequence = sequence;
    frame->rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < frame->rgba.size(); ++i) frame->rgba[i] = static_cast<std::uint8_t>(i * 31 / 7);
    engine::SceneObject* video = scene().find("Canvas/Stream/Video");
    ASSERT_NE(video, nullptr);
    video->getComponent<ZEDStreaming::StreamImage>()->setTexture(frame);
  }
  // A whole PNG of this size: the signature, the size in its header, and the closing chunk.
  static void expectWholePng(const std::string& bytes, int width, int height) {
    ASSERT_GE(bytes.size(), 45u);
    ASSERT_NO_FATAL_FAILURE(stream_testing::expectPngOfSize(bytes, width, height));
    EXPECT_EQ(bytes.substr(bytes.size() - 8, 4), "IEND");
  }
};

TEST_F(StreamSnapshotEndToEnd, ThePictureIsWrittenOffTheMainThreadAndReportedOnceTheFileIsWhole) {
  start();
  showPicture(1280, 720, 41);
  const auto png = dir / "frame.png";
  testing::internal::CaptureStdout();
  std::ostringstream out, err;
  const bool accepted = console_->execute("snapshot " + png.string(), out, err);
  const std::string atOnce = out.str();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(png) && std::chrono::steady_clock::now() < deadline) {
    frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  frames(2);  // the report comes on the main thread's next frame
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(accepted) << err.str();
  EXPECT_EQ(atOnce, "") << "the line comes once the file is whole, not from the command itself";
  EXPECT_NE(printed.find("snapshot: 1280x720 frame 41 written to " + png.string() + "\n"), std::string::npos) << printed;
  expectWholePng(readFile(png), 1280, 720);
  EXPECT_FALSE(std::filesystem::exists(png.string() + ".part.png")) << "the temporary file is gone";
}

TEST_F(StreamSnapshotEndToEnd, AQuitRightAfterTheCommandsStillWritesAndReportsEachInTurn) {
  start();
  showPicture(2560, 720, 7);
  const auto unwritable = dir / "missing" / "frame.png";
  const auto png = dir / "last.png";
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  console("snapshot " + unwritable.string());
  console("snapshot " + png.string());
  console("quit");
  quit();
  const std::string printed = testing::internal::GetCapturedStdout();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("snapshot: 2560x720 frame 7 written to " + png.string()), std::string::npos) << printed;
  expectWholePng(readFile(png), 2560, 720);
  EXPECT_NE(errors.find("snapshot: could not write " + unwritable.string()), std::string::npos) << errors;
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
