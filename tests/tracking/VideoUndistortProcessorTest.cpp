// The offline undistortion tool on a small synthetic grid video.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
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

// `count` grid frames at 30 FPS in the container the name's extension selects.
bool writeVideo(const std::filesystem::path& file, int fourcc, int count) {
  cv::VideoWriter writer(file.string(), cv::CAP_FFMPEG, fourcc, 30, cv::Size(kW, kH), true);
  if (!writer.isOpened()) return false;
  for (int i = 0; i < count; ++i) writer.write(gridFrame(i));
  writer.release();
  return true;
}

const int kH264 = cv::VideoWriter::fourcc('H', '2', '6', '4');
const int kMJPG = cv::VideoWriter::fourcc('M', 'J', 'P', 'G');

class VideoUndistortProcessorTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    const auto videos = engine::Paths::assetsFolder() / "Videos";
    std::filesystem::create_directories(videos);
    ASSERT_TRUE(writeVideo(videos / "input.mp4", kH264, kFrames));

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
  static std::filesystem::path videos() { return engine::Paths::assetsFolder() / "Videos"; }
  // The status lines of the run, in order.
  std::vector<std::string> statuses() {
    std::vector<std::string> out;
    for (const std::string& text : loggedTexts(engine::LogType::Info))
      if (text.rfind("状态: ", 0) == 0) out.push_back(text.substr(std::string("状态: ").size()));
    return out;
  }
  bool statusShown(const std::string& text) {
    const auto all = statuses();
    return std::find(all.begin(), all.end(), text) != all.end();
  }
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

TEST_F(VideoUndistortProcessorTest, TheWriterFallsBackFromH264ToMP4VToMJPGOnlyWhenTheOneBeforeCannotOpen) {
  struct Case {
    const char* name;
    const char* output;
    bool firstFallback;   // H264 could not open
    bool secondFallback;  // MP4V could not open either
  };
  // The container takes what it can hold: an MP4 holds H264; a Flash movie holds neither H264 nor
  // MPEG-4, only motion JPEG.
  const Case cases[] = {
      {"an MP4: H264 at once", "Videos/out.mp4", false, false},
      {"a Flash movie: MJPG after both others", "Videos/out.swf", true, true},
  };
  tool->processingSpeed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    tool->outputVideoPath = c.output;
    tool->StartVideoProcessing();
    EXPECT_FALSE(tool->isProcessing());
    EXPECT_EQ(statusShown("H264编码器不可用，尝试其他编码器..."), c.firstFallback);
    EXPECT_EQ(statusShown("尝试无编码器参数打开..."), c.secondFallback);
    EXPECT_TRUE(statusShown("输出视频文件创建成功"));
    EXPECT_EQ(tool->processedFrames(), kFrames);

    cv::VideoCapture out((engine::Paths::assetsFolder() / c.output).string(), cv::CAP_FFMPEG);
    ASSERT_TRUE(out.isOpened());
    int count = 0;
    for (cv::Mat f; out.read(f);) ++count;
    EXPECT_EQ(count, kFrames);
  }
}

TEST_F(VideoUndistortProcessorTest, AnOutputNoCodecCanWriteEndsTheRunWithItsStatusAndTheInputClosed) {
  struct Case {
    const char* name;
    const char* output;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"a folder where the file should be", "Videos/taken.mp4",
       [] { std::filesystem::create_directories(videos() / "taken.mp4"); }},
      {"a file where its folder should be", "Videos/input.mp4/out.mp4", [] {}},
      {"a container none of the three codecs fits", "Videos/out.webm", [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    c.arrange();
    tool->outputVideoPath = c.output;
    tool->StartVideoProcessing();
    EXPECT_FALSE(tool->isProcessing());
    EXPECT_EQ(status->text(), "错误: 无法创建输出视频文件");
    const auto all = statuses();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[all.size() - 3], "H264编码器不可用，尝试其他编码器...");
    EXPECT_EQ(all[all.size() - 2], "尝试无编码器参数打开...");
    EXPECT_EQ(tool->processedFrames(), 0);
    EXPECT_FALSE(std::filesystem::is_regular_file(engine::Paths::assetsFolder() / c.output));
  }
  // The input was released: the next run with a writable output goes through.
  tool->outputVideoPath = "Videos/output_undistorted.mp4";
  tool->processingSpeed = 0;
  tool->StartVideoProcessing();
  EXPECT_EQ(tool->processedFrames(), kFrames);
  EXPECT_TRUE(std::filesystem::is_regular_file(output()));
}

TEST_F(VideoUndistortProcessorTest, WithoutAFrameCountTheProgressStaysZeroAndEveryFrameIsProcessed) {
  struct Case {
    const char* name;
    const char* input;
    int fourcc;
    int frames;
    const char* info;  // the video's line as the status shows it
  };
  // A raw H264 stream has no count: the capture estimates a negative one, read as unknown. An AVI
  // without frames counts 0.
  const Case cases[] = {
      {"a raw stream of 60 frames", "Videos/raw.h264", kH264, 60, "视频信息: 160x120, 30 FPS, 总帧数: 0"},
      {"a video without frames", "Videos/empty.avi", kMJPG, 0, "视频信息: 160x120, 30 FPS, 总帧数: 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    ASSERT_TRUE(writeVideo(engine::Paths::assetsFolder() / c.input, c.fourcc, c.frames));
    tool->inputVideoPath = c.input;
    slider->setValue(0.0f);
    tool->StartVideoProcessing();
    EXPECT_TRUE(statusShown(c.info)) << "the count read as unknown, not as a wrapped number";
    EXPECT_EQ(tool->totalFrames(), 0);
    int rendered = 0;
    while (tool->isProcessing() && rendered < 1000) {
      EXPECT_EQ(slider->value(), 0.0f) << "after frame " << tool->processedFrames();
      frames(1);
      ++rendered;
    }
    EXPECT_FALSE(tool->isProcessing());
    EXPECT_EQ(tool->processedFrames(), c.frames);
    EXPECT_EQ(slider->value(), 0.0f);
    EXPECT_EQ(statusShown("处理进度: 50/0 (0.0%)"), c.frames >= 50);
    EXPECT_TRUE(loggedContains(fmt::format("视频处理完成! 共处理 {} 帧", c.frames), engine::LogType::Info));
  }
}

TEST_F(VideoUndistortProcessorTest, AnOutputGoneBeforeTheCheckASecondLaterIsReported) {
  tool->processingSpeed = 0;
  tool->StartVideoProcessing();
  ASSERT_TRUE(std::filesystem::exists(output()));
  std::filesystem::remove(output());
  frames(61);
  EXPECT_TRUE(loggedContains("Output file does not exist: " + output().string(), engine::LogType::Error));
  EXPECT_EQ(status->text(), "错误: 输出文件创建失败");
}
