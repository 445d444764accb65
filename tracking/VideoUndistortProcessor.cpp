#include "tracking/VideoUndistortProcessor.h"

#include <exception>
#include <filesystem>
#include <limits>
#include <sstream>

#include <fmt/format.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/Keyboard.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "tracking/NumberText.h"

namespace {

std::string doubleText(double value) {
  char text[Robot::NumberText::kGeneralMax];
  return std::string(text, Robot::NumberText::writeGeneral(text, sizeof text, value, 15));
}

std::string floatText(float value) {
  char text[Robot::NumberText::kGeneralMax];
  return std::string(text, Robot::NumberText::writeFloat(text, sizeof text, value));
}

std::string dump(const cv::Mat& m) {
  std::ostringstream out;
  out << m;
  return out.str();
}

// A raw stream has no frame count: the capture then estimates one, which may be negative or far
// beyond any int. Such a count is unknown (0), so that the progress stays 0 as for a count of 0.
int frameCountOf(double property) {
  if (!(property >= 0.0) || property > static_cast<double>(std::numeric_limits<int>::max())) return 0;
  return static_cast<int>(property);
}

std::string inDataFolder(const std::string& relative) {
  return (engine::Paths::assetsFolder() / relative).string();
}

}  // namespace

void VideoUndistortProcessor::describe(engine::OperationTable<VideoUndistortProcessor>& ops) {
  ops.add("StartVideoProcessing", &VideoUndistortProcessor::StartVideoProcessing)
      .add("TestCameraParameters", &VideoUndistortProcessor::TestCameraParameters)
      .add("ToggleDistortionSign", &VideoUndistortProcessor::ToggleDistortionSign);
}

void VideoUndistortProcessor::onStart() {
  InitializeCameraParameters();
  if (processOnStart) StartVideoProcessing();
}

// The developer's shortcut: the Q key starts a run, as the panel's button does.
void VideoUndistortProcessor::onFrame() {
  if (engine::Keyboard::getKeyDown(engine::KeyCode::Q)) StartVideoProcessing();
}

void VideoUndistortProcessor::StartVideoProcessing() {
  if (isProcessing_) {
    engine::Log::warning("视频处理正在进行中...");
    return;
  }
  if (cameraMatrix.empty()) InitializeCameraParameters();
  startRoutine(ProcessVideoCoroutine());
}

void VideoUndistortProcessor::InitializeCameraParameters() {
  cameraMatrix = (cv::Mat_<double>(3, 3) << fx, 0, cx, 0, fy, cy, 0, 0, 1);
  distCoeffs = (cv::Mat_<double>(1, 5) << k1, k2, p1, p2, k3);
  if (!verboseLogging) return;
  engine::Log::info("=== 相机参数已初始化 ===");
  engine::Log::info("相机矩阵 K:\n" + dump(cameraMatrix));
  engine::Log::info(fmt::format("畸变系数 D: k1={0}, k2={1}, p1={2}, p2={3}, k3={4}", doubleText(distCoeffs.at<double>(0, 0)),
                                doubleText(distCoeffs.at<double>(0, 1)), doubleText(distCoeffs.at<double>(0, 2)),
                                doubleText(distCoeffs.at<double>(0, 3)), doubleText(distCoeffs.at<double>(0, 4))));
  engine::Log::info("注意: 如果去畸变效果不明显，可以尝试调整系数的符号(正负)");
}

void VideoUndistortProcessor::UpdateStatus(const std::string& message) {
  if (verboseLogging) engine::Log::info("状态: " + message);
  if (statusText) statusText->setText(message);
}

engine::Routine VideoUndistortProcessor::ProcessVideoCoroutine() {
  isProcessing_ = true;
  UpdateStatus("开始视频处理...");
  const std::string input = inDataFolder(inputVideoPath);
  const std::string output = inDataFolder(outputVideoPath);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(output).parent_path(), ec);

  if (!std::filesystem::exists(input)) {
    UpdateStatus("错误: 输入文件不存在 - " + input);
    isProcessing_ = false;
    co_return;
  }

  UpdateStatus("打开视频: " + input);
  if (!makeVideoDrivers() || !videoCapture->open(input)) {
    UpdateStatus("错误: 无法打开输入视频");
    isProcessing_ = false;
    co_return;
  }

  totalFrames_ = frameCountOf(videoCapture->frameCount());
  fps_ = videoCapture->fps();
  const int width = videoCapture->width();
  const int height = videoCapture->height();
  frameSize_ = cv::Size(width, height);
  UpdateStatus(fmt::format("视频信息: {0}x{1}, {2} FPS, 总帧数: {3}", width, height, doubleText(fps_), totalFrames_));
  if (verboseLogging) {
    engine::Log::info(fmt::format("视频尺寸: {0}x{1}", width, height));
    engine::Log::info(fmt::format("帧率: {0}", doubleText(fps_)));
    engine::Log::info(fmt::format("总帧数: {0}", totalFrames_));
  }

  try {
    UpdateStatus("计算去畸变映射...");
    newCameraMatrix = cv::getOptimalNewCameraMatrix(cameraMatrix, distCoeffs, frameSize_, 1.0, frameSize_);
    if (verboseLogging) {
      engine::Log::info("新相机矩阵 (K'):");
      engine::Log::info(dump(newCameraMatrix));
    }
    cv::initUndistortRectifyMap(cameraMatrix, distCoeffs, cv::Mat::eye(3, 3, CV_64F), newCameraMatrix, frameSize_, CV_16SC2,
                                map1, map2);
    UpdateStatus("去畸变映射计算完成");
  } catch (const std::exception& e) {
    engine::Log::error(std::string("[VideoUndistort] ") + e.what());
    abortRun(std::string("错误: ") + e.what());
    co_return;
  }

  // The codecs in order of preference; the next is tried only when the one before cannot open.
  const int codecs[] = {VideoWriterDriver::fourcc('H', '2', '6', '4'), VideoWriterDriver::fourcc('M', 'P', '4', 'V'),
                        VideoWriterDriver::fourcc('M', 'J', 'P', 'G')};
  const char* fallbackStatus[] = {"H264编码器不可用，尝试其他编码器...", "尝试无编码器参数打开..."};
  bool opened = false;
  for (int i = 0; i < 3 && !opened; ++i) {
    if (i > 0) UpdateStatus(fallbackStatus[i - 1]);
    try {
      opened = videoWriter->open(output, codecs[i], fps_, frameSize_.width, frameSize_.height);
    } catch (const std::exception&) {
      opened = false;
    }
  }
  if (!opened) {
    UpdateStatus("错误: 无法创建输出视频文件");
    videoCapture->release();
    isProcessing_ = false;
    co_return;
  }
  UpdateStatus("输出视频文件创建成功");

  UpdateStatus("开始处理视频帧...");
  processedFrames_ = 0;
  while (true) {
    bool more = false;
    try {
      more = processNextFrame();
    } catch (const std::exception& e) {
      // A frame OpenCV cannot handle ends the run; the files are closed as after the last frame.
      engine::Log::error(std::string("[VideoUndistort] ") + e.what());
      more = false;
    }
    if (!more) break;
    // A speed of 0 (or less) never yields: the whole video before the next rendered frame.
    if (processingSpeed > 0 && processedFrames_ % processingSpeed == 0) co_await engine::nextFrame();
  }

  finishRun();
  UpdateStatus("视频处理完成! 输出保存至: " + output);
  engine::Log::info(fmt::format("视频处理完成! 共处理 {0} 帧", processedFrames_));

  co_await engine::waitSeconds(1.0);
  if (std::filesystem::exists(output, ec)) {
    engine::Log::info("处理后的视频已就绪: " + output);
    const auto bytes = std::filesystem::file_size(output, ec);
    UpdateStatus(fmt::format("完成! 文件大小: {0} MB", ec ? 0 : bytes / 1048576));
  } else {
    engine::Log::error("Output file does not exist: " + output);
    UpdateStatus("错误: 输出文件创建失败");
  }
}

bool VideoUndistortProcessor::processNextFrame() {
  if (!videoCapture->read(frame_) || frame_.empty()) return false;
  if (frame_.channels() == 3)
    cv::cvtColor(frame_, rgb_, cv::COLOR_BGR2RGB);
  else
    frame_.copyTo(rgb_);

  if (useReliableMapping && !map1.empty() && !map2.empty())
    cv::remap(rgb_, undistorted_, map1, map2, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
  else
    cv::undistort(rgb_, undistorted_, cameraMatrix, distCoeffs, newCameraMatrix);

  if (processedFrames_ == 0 && saveDebugImages) SaveDebugImages(rgb_, undistorted_, rgb_.cols, rgb_.rows);

  if (undistorted_.channels() == 3)
    cv::cvtColor(undistorted_, output_, cv::COLOR_RGB2BGR);
  else
    undistorted_.copyTo(output_);
  videoWriter->write(output_);

  ++processedFrames_;
  const float progress = totalFrames_ > 0 ? static_cast<float>(processedFrames_) / static_cast<float>(totalFrames_) : 0.0f;
  if (progressSlider) progressSlider->setValue(progress);
  if (processedFrames_ % 50 == 0)
    UpdateStatus(fmt::format("处理进度: {0}/{1} ({2:.1f}%)", processedFrames_, totalFrames_, progress * 100.0f));
  return true;
}

bool VideoUndistortProcessor::makeVideoDrivers() {
  try {
    const MediaDrivers& drivers = MediaDrivers::get();
    videoCapture = drivers.makeVideoReader();
    videoWriter = drivers.makeVideoWriter();
    return true;
  } catch (const std::exception& e) {
    engine::Log::error(std::string("[VideoUndistort] ") + e.what());
    return false;
  }
}

void VideoUndistortProcessor::finishRun() {
  if (videoCapture) videoCapture->release();
  if (videoWriter) videoWriter->release();
  map1.release();
  map2.release();
  isProcessing_ = false;
}

void VideoUndistortProcessor::abortRun(const std::string& status) {
  finishRun();
  UpdateStatus(status);
}

void VideoUndistortProcessor::SaveDebugImages(const cv::Mat& originalFrame, const cv::Mat& undistortedFrame, int width,
                                              int height) {
  // The frames are in RGB order; the PNG writer takes BGR, so each image is turned back first and
  // the files show the colours of the video.
  auto writeRgb = [](const std::string& path, const cv::Mat& rgb) {
    cv::Mat bgr;
    if (rgb.channels() == 3)
      cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    else
      bgr = rgb;
    MediaDrivers::get().writeImage(path, bgr, {});
  };
  const std::string originalPath = inDataFolder("debug_original.png");
  const std::string undistortedPath = inDataFolder("debug_undistorted.png");
  const std::string comparisonPath = inDataFolder("debug_comparison.png");
  writeRgb(originalPath, originalFrame);
  writeRgb(undistortedPath, undistortedFrame);

  cv::Mat comparison(height, width * 2, CV_8UC3, cv::Scalar(0, 0, 0));
  if (originalFrame.type() == CV_8UC3 && undistortedFrame.type() == CV_8UC3) {
    originalFrame.copyTo(comparison(cv::Rect(0, 0, width, height)));
    undistortedFrame.copyTo(comparison(cv::Rect(width, 0, width, height)));
  }
  cv::putText(comparison, "Original (Distorted)", cv::Point(20, 30), cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar(255, 255, 0), 2);
  cv::putText(comparison, "Undistorted", cv::Point(width + 20, 30), cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar(0, 255, 255), 2);
  writeRgb(comparisonPath, comparison);

  engine::Log::info("调试图像已保存:");
  engine::Log::info("  原始帧: " + originalPath);
  engine::Log::info("  去畸变帧: " + undistortedPath);
  engine::Log::info("  对比图: " + comparisonPath);
}

void VideoUndistortProcessor::TestCameraParameters() {
  InitializeCameraParameters();
  cv::Mat grid(720, 1280, CV_8UC3, cv::Scalar(255, 255, 255));
  for (int x = 0; x <= 1200; x += 100) cv::line(grid, cv::Point(x, 0), cv::Point(x, 720), cv::Scalar(0, 0, 0), 2);
  for (int y = 0; y <= 700; y += 100) cv::line(grid, cv::Point(0, y), cv::Point(1280, y), cv::Scalar(0, 0, 0), 2);
  cv::line(grid, cv::Point(640, 310), cv::Point(640, 410), cv::Scalar(255, 0, 0), 3);
  cv::line(grid, cv::Point(590, 360), cv::Point(690, 360), cv::Scalar(255, 0, 0), 3);
  cv::Mat distorted;
  cv::undistort(grid, distorted, cameraMatrix.clone(), distCoeffs.clone());
  const std::string originalPath = inDataFolder("test_grid_original.png");
  const std::string distortedPath = inDataFolder("test_grid_distorted.png");
  const MediaDrivers& drivers = MediaDrivers::get();
  drivers.writeImage(originalPath, grid, {});
  drivers.writeImage(distortedPath, distorted, {});
  engine::Log::info("测试网格图像已保存:");
  engine::Log::info("  原始: " + originalPath);
  engine::Log::info("  应用当前畸变参数后: " + distortedPath);
  engine::Log::info("相机参数测试完成");
}

void VideoUndistortProcessor::ToggleDistortionSign() {
  k1 = -k1;
  k2 = -k2;
  p1 = -p1;
  p2 = -p2;
  k3 = -k3;
  InitializeCameraParameters();
  engine::Log::info(fmt::format("已反转畸变系数符号: k1={0}, k2={1}, p1={2}, p2={3}, k3={4}", floatText(k1), floatText(k2),
                                floatText(p1), floatText(p2), floatText(k3)));
}

void VideoUndistortProcessor::onDestroyed() {
  if (videoCapture) videoCapture->release();
  if (videoWriter) videoWriter->release();
  cameraMatrix.release();
  distCoeffs.release();
  newCameraMatrix.release();
  map1.release();
  map2.release();
}
