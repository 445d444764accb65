// The offline undistortion tool on a small synthetic grid video.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "engine/Keyboard.h"
#include "engine/Paths.h"
#include "engine/panels/Slider.h"
#include "engine/panels/Text.h"
#include "tests/support/EngineFixture.h"
#include "tracking/VideoUndistortProcessor.h"

namespace {

constexpr int kW = 160, kH = 120, kFrames = 12;

// A white grid on grey with a red block in the middle (BGR as OpenCV writes it).
cv::Mat gridFrame(int i) {
  cv::Mat f(kH, kW, CV_8UC3, cv::Scalar(90, 90, 90));
  for (int x = 0; x < kW; x += 20) cv::line(f, {x, 0}, {x, kH}, cv::Scalar(255, 255, 255), 2);
  for (int y = 0; y < kH; y += 20) cv::line(f, {0, y}, {kW, y}, cv::Scalar(255, 255, 255), 2);
  cv::rectangle(f, cv::Rect(70, 50, 20, 20), cv::Scalar(0, 0, 230), cv::FILLED);
  cv::putText(f, std::to_string(i), {4, 14}, cv::FONT_HERSHEY_SIMPLEX, 0.4, cv::Scalar(0, 0, 0));
  return f;
}

class VideoUndistortProcessorTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    const auto videos = engine::Paths::assetsFolder() / "Videos";
    std::filesystem::create_directories(videos);
    cv::VideoWriter writer((videos / "input.mp4").string(), cv::CAP_FFMPEG, cv::VideoWriter::fourcc('H', '2', '6', '4'), 30,
                           cv::Size(kW, kH), true);
    ASSERT_TRUE(writer.isOpened());
    for (int i = 0; i < kFrames; ++i) writer.write(gridFrame(i));
    writer.release();

    engine::SceneObject& object = scene().create("VideoUndistortProcessor");
    object.setActive(false);
    tool = &object.addComponent<VideoUndistortProcessor>();
    tool->fx = tool->fy = 150.0f;
    tool->cx = 80.0f;
    tool->cy = 60.0f;
    tool->k1 = -0.25f;
    tool->k2 = tool->p1 = tool->p2 = tool->k3 = 0.0f;
    status = &scene().create("Status").addComponent<engine::Text>();
    slider = &scene().create("Progress").addComponent<engine::Slider>();
    tool->statusText = status;
    tool->progressSlider = slider;
    object.setActive(true);
    frames(1);  // the set-up before the first frame builds K and D
  }
  std::filesystem::path output() const { return engine::Paths::assetsFolder() / "Videos" / "output_undistorted.mp4"; }
  // Frames until the run is over, at most `limit`.
  int framesUntilDone(int limit = 1000) {
    int n = 0;
    while (tool->isProcessing() && n < limit) {
      frames(1);
      ++n;
    }
    return n;
  }

  VideoUndistortProcessor* tool = nullptr;
  engine::Text* status = nullptr;
  engine::Slider* slider = nullptr;
};

}  // namespace

TEST_F(VideoUndistortProcessorTest, WritesAVideoOfTheSameFramesAndSizeOneFramePerRenderedFrame) {
  tool->StartVideoProcessing();
  EXPECT_TRUE(tool->isProcessing());
  EXPECT_EQ(tool->processedFrames(), 1) << "the routine runs up to its first wait at once";
  tool->StartVideoProcessing();
  EXPECT_TRUE(loggedContains("视频处理正在进行中...", engine::LogType::Warning));
  frames(3);
  EXPECT_EQ(tool->processedFrames(), 4);
  framesUntilDone();
  EXPECT_FALSE(tool->isProcessing());
  EXPECT_EQ(tool->processedFrames(), kFrames);
  EXPECT_FLOAT_EQ(slider->value(), 1.0f);
  EXPECT_TRUE(loggedContains("视频信息: 160x120, 30 FPS, 总帧数: 12"));
  EXPECT_TRUE(loggedContains("视频处理完成! 共处理 12 帧", engine::LogType::Info));
  EXPECT_EQ(status->text(), "视频处理完成! 输出保存至: " + output().string());

  frames(61);  // one second later the output is reported
  EXPECT_TRUE(loggedContains("处理后的视频已就绪: " + output().string(), engine::LogType::Info));
  EXPECT_EQ(status->text(), "完成! 文件大小: 0 MB");

  cv::VideoCapture out(output().string(), cv::CAP_FFMPEG);
  ASSERT_TRUE(out.isOpened());
  EXPECT_DOUBLE_EQ(out.get(cv::CAP_PROP_FPS), 30.0);
  int count = 0;
  double difference = 0;
  cv::Mat f;
  while (out.read(f)) {
    ASSERT_EQ(f.cols, kW);
    ASSERT_EQ(f.rows, kH);
    cv::Mat diff;
    cv::absdiff(f, gridFrame(count), diff);
    difference += cv::mean(diff)[0];
    ++count;
  }
  EXPECT_EQ(count, kFrames);
  EXPECT_GT(difference / count, 5.0) << "the frames were remapped, not copied";
}

TEST_F(VideoUndistortProcessorTest, ASpeedOfZeroProcessesTheWholeVideoWithoutYielding) {
  tool->processingSpeed = 0;
  tool->StartVideoProcessing();
  EXPECT_FALSE(tool->isProcessing());
  EXPECT_EQ(tool->processedFrames(), kFrames);
  EXPECT_TRUE(std::filesystem::exists(output()));
}

TEST_F(VideoUndistortProcessorTest, DebugImagesOfTheFirstFrameKeepTheVideosColours) {
  tool->processingSpeed = 0;
  tool->StartVideoProcessing();
  const auto folder = engine::Paths::assetsFolder();
  for (const char* name : {"debug_original.png", "debug_undistorted.png", "debug_comparison.png"})
    ASSERT_TRUE(std::filesystem::exists(folder / name)) << name;
  const cv::Mat original = cv::imread((folder / "debug_original.png").string());
  ASSERT_EQ(original.size(), cv::Size(kW, kH));
  const cv::Vec3b block = original.at<cv::Vec3b>(60, 80);
  EXPECT_GT(block[2], 180) << "red stays red";
  EXPECT_LT(block[0], 60);
  const cv::Mat comparison = cv::imread((folder / "debug_comparison.png").string());
  ASSERT_EQ(comparison.size(), cv::Size(2 * kW, kH));
  EXPECT_GT(comparison.at<cv::Vec3b>(60, kW + 80)[2], 180) << "the undistorted half, red in the middle";
  EXPECT_TRUE(loggedContains("  对比图: " + (folder / "debug_comparison.png").string()));

  // Written for the first frame only: a second run with the images gone writes them once more.
  std::filesystem::remove(folder / "debug_original.png");
  clearLog();
  tool->StartVideoProcessing();
  int written = 0;
  for (const auto& m : logged())
    if (m.text == "调试图像已保存:") ++written;
  EXPECT_EQ(written, 1);
}

TEST_F(VideoUndistortProcessorTest, AMissingInputEndsTheRunWithItsStatus) {
  tool->inputVideoPath = "Videos/none.mp4";
  tool->StartVideoProcessing();
  EXPECT_FALSE(tool->isProcessing());
  EXPECT_EQ(status->text(), "错误: 输入文件不存在 - " + (engine::Paths::assetsFolder() / "Videos/none.mp4").string());

  std::ofstream(engine::Paths::assetsFolder() / "Videos" / "broken.mp4") << "not a video";
  tool->inputVideoPath = "Videos/broken.mp4";
  tool->StartVideoProcessing();
  EXPECT_FALSE(tool->isProcessing());
  EXPECT_EQ(status->text(), "错误: 无法打开输入视频");
}

TEST_F(VideoUndistortProcessorTest, TheGridTestAndTheSignFlip) {
  tool->TestCameraParameters();
  const auto folder = engine::Paths::assetsFolder();
  const cv::Mat grid = cv::imread((folder / "test_grid_original.png").string());
  ASSERT_EQ(grid.size(), cv::Size(1280, 720));
  EXPECT_EQ(grid.at<cv::Vec3b>(360, 640), cv::Vec3b(255, 0, 0));
  EXPECT_EQ(grid.at<cv::Vec3b>(50, 50), cv::Vec3b(255, 255, 255));
  EXPECT_TRUE(std::filesystem::exists(folder / "test_grid_distorted.png"));
  EXPECT_TRUE(loggedContains("相机参数测试完成", engine::LogType::Info));

  tool->ToggleDistortionSign();
  EXPECT_FLOAT_EQ(tool->k1, 0.25f);
  EXPECT_TRUE(loggedContains("已反转畸变系数符号: k1=0.25, k2=0, p1=0, p2=0, k3=0"));
  EXPECT_TRUE(loggedContains("畸变系数 D: k1=0.25, k2=0, p1=0, p2=0, k3=0"));
}

TEST_F(VideoUndistortProcessorTest, TheQKeyStartsARunInTheFrameItGoesDown) {
  engine::Keyboard::reset();
  engine::Keyboard::press(engine::KeyCode::W);
  frames(1);
  EXPECT_FALSE(tool->isProcessing());
  engine::Keyboard::press(engine::KeyCode::Q);
  EXPECT_FALSE(tool->isProcessing());
  frames(1);
  EXPECT_TRUE(tool->isProcessing());
  EXPECT_GE(framesUntilDone(), 1);
  EXPECT_EQ(tool->processedFrames(), kFrames);
}
