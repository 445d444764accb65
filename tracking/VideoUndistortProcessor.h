#pragma once
// A developer's tool: removes lens distortion from a recorded video with a pinhole camera model and
// five distortion coefficients (k1, k2, p1, p2, k3), writing the result as a new video, with
// progress on a status text and a slider, and debug images of the first frame. Its camera
// parameters are its own fields, not the camera adapter's; both files are taken relative to the
// application's packaged data folder (the engine's assets folder).
//
// The processing runs as a routine across rendered frames: `processingSpeed` frames per rendered
// frame, 0 for the whole video before the next one.
#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "engine/panels/Image.h"
#include "engine/panels/Slider.h"
#include "engine/panels/Text.h"
#include "platform/MediaDrivers.h"

class VideoUndistortProcessor : public engine::Component {
  ENGINE_COMPONENT(VideoUndistortProcessor)
 public:
  std::string inputVideoPath = "Videos/input.mp4";
  std::string outputVideoPath = "Videos/output_undistorted.mp4";
  float fx = 976.8307f;
  float fy = 651.2527f;
  float cx = 767.5f;
  float cy = 383.5f;
  float k1 = 0.1f;
  float k2 = 0.01f;
  float p1 = 0.001f;
  float p2 = 0.001f;
  float k3 = 0.001f;
  bool showRealTimePreview = true;
  bool processOnStart = false;
  int processingSpeed = 1;
  bool useReliableMapping = true;
  bool saveDebugImages = true;
  bool verboseLogging = true;
  engine::Ref<engine::Image> originalImage;
  engine::Ref<engine::Image> processedImage;
  engine::Ref<engine::Text> statusText;
  engine::Ref<engine::Slider> progressSlider;

  static void describe(engine::OperationTable<VideoUndistortProcessor>& ops);

  void StartVideoProcessing();
  void InitializeCameraParameters();
  void UpdateStatus(const std::string& message);
  void TestCameraParameters();
  void ToggleDistortionSign();
  // Frames in RGB order.
  void SaveDebugImages(const cv::Mat& originalFrame, const cv::Mat& undistortedFrame, int width, int height);

  bool isProcessing() const { return isProcessing_; }
  int totalFrames() const { return totalFrames_; }
  int processedFrames() const { return processedFrames_; }
  double fps() const { return fps_; }

 protected:
  void onStart() override;
  void onFrame() override;
  void onDestroyed() override;

 private:
  engine::Routine ProcessVideoCoroutine();
  // One frame: undistorted and written; false when the input has no more frames.
  bool processNextFrame();
  void finishRun();
  void abortRun(const std::string& status);
  // The video drivers of a run (the media module is loaded by the first run); false, with the
  // reason logged, when the module cannot be loaded.
  bool makeVideoDrivers();

  std::unique_ptr<VideoReaderDriver> videoCapture;
  std::unique_ptr<VideoWriterDriver> videoWriter;
  cv::Mat cameraMatrix;
  cv::Mat distCoeffs;
  cv::Mat newCameraMatrix;
  cv::Mat map1;
  cv::Mat map2;
  bool isProcessing_ = false;
  int totalFrames_ = 0;
  int processedFrames_ = 0;
  double fps_ = 30.0;
  cv::Size frameSize_;
  cv::Mat frame_;
  cv::Mat rgb_;
  cv::Mat undistorted_;
  cv::Mat output_;
};
