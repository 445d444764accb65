// Video and image files through OpenCV's FFmpeg back end, as the undistortion tool and the
// snapshot of the camera stream use them.
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "platform/media/MediaModuleParts.h"

namespace {

// Names the FFmpeg back end explicitly, so OpenCV tries no other. The frame count and rate are
// what the back end reports for the file; the count can be an estimate, so the end is found by
// reading.
class OpenCvVideoReader final : public VideoReaderDriver {
 public:
  bool open(const std::string& path) override { return capture_.open(path, cv::CAP_FFMPEG); }
  double frameCount() const override { return capture_.get(cv::CAP_PROP_FRAME_COUNT); }
  double fps() const override { return capture_.get(cv::CAP_PROP_FPS); }
  int width() const override { return static_cast<int>(capture_.get(cv::CAP_PROP_FRAME_WIDTH)); }
  int height() const override { return static_cast<int>(capture_.get(cv::CAP_PROP_FRAME_HEIGHT)); }
  // False at the end of the file as well as on a failed read.
  bool read(cv::Mat& frame) override { return capture_.read(frame); }
  void release() override { capture_.release(); }

 private:
  cv::VideoCapture capture_;
};

class OpenCvVideoWriter final : public VideoWriterDriver {
 public:
  bool open(const std::string& path, int fourcc, double fps, int width, int height) override {
    // The last argument asks for colour, so write expects three-channel BGR pictures of exactly
    // this size.
    return writer_.open(path, cv::CAP_FFMPEG, fourcc, fps, cv::Size(width, height), true);
  }
  void write(const cv::Mat& frame) override { writer_.write(frame); }
  // Completes the file; until then it may lack its closing part.
  void release() override { writer_.release(); }

 private:
  cv::VideoWriter writer_;
};

}  // namespace

std::unique_ptr<VideoReaderDriver> makeOpenCvVideoReader() { return std::make_unique<OpenCvVideoReader>(); }
std::unique_ptr<VideoWriterDriver> makeOpenCvVideoWriter() { return std::make_unique<OpenCvVideoWriter>(); }

// The extension of the path picks the image format, and the options are pairs of an imwrite flag
// and its value.
bool writeOpenCvImage(const std::string& path, const cv::Mat& image, const std::vector<int>& options) {
  return cv::imwrite(path, image, options);
}
