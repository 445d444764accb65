#pragma once
// The media libraries (FFmpeg's codecs and containers, OpenCV's video and image files) bring some
// 230 shared libraries with them, and loading them took most of the program's start (about 150 of
// 200 ms before the first datagram). So they are reached only through these drivers, which the
// media module provides: a shared object of its own, loaded by the first call that needs a driver
// (a recording, a run of the undistortion tool, a snapshot). A session that only streams never loads
// it.
//
// The drivers are plain adapters over the libraries; the platform's own rules (the codec's buffer
// protocol, the muxer's call order) stay with the classes that use them.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace cv {
class Mat;
}

// One unit of H.264 that came out of an encoder, with its presentation time.
struct EncodedPacket {
  std::vector<std::uint8_t> bytes;
  std::int64_t pts = 0;
  bool keyFrame = false;
};

// An H.264 encoder fed semi-planar 4:2:0 pictures (the luma plane, then U and V interleaved).
class H264EncoderDriver {
 public:
  virtual ~H264EncoderDriver() = default;
  // Opens the encoder for pictures of this size (times in microseconds, no B-frames, parameter sets
  // out of band) and returns those parameter sets (empty when the encoder keeps them in band).
  // Throws std::runtime_error when the encoder refuses.
  virtual std::vector<std::uint8_t> open(int width, int height, int frameRate, int bitRate, int keyFrameInterval) = 0;
  // Encodes one picture of width x height x 3/2 bytes; what the encoder gives out goes to `out`.
  virtual void encode(const std::uint8_t* nv12, std::int64_t pts, std::deque<EncodedPacket>& out) = 0;
  // Ends the stream; the pictures it held go to `out`. True once the encoder has given out all.
  virtual bool flush(std::deque<EncodedPacket>& out) = 0;
  // Frees what `open` made; `open` may follow again.
  virtual void close() = 0;
};

// An MP4 file with one H.264 track, written from encoded samples. Destroyed before `finish`, the
// file has no playable video.
class Mp4MuxerDriver {
 public:
  virtual ~Mp4MuxerDriver() = default;
  virtual int trackCount() const = 0;
  // `parameterSets` may be empty; `frameRate` 0 leaves the rate undeclared.
  virtual int addVideoTrack(int width, int height, int frameRate, const std::vector<std::uint8_t>& parameterSets) = 0;
  virtual void start() = 0;
  virtual void writeSample(int track, const std::uint8_t* bytes, int size, std::int64_t presentationTimeUs, bool keyFrame) = 0;
  virtual void finish() = 0;
};

// The crash-safe recording video (see FragmentedMp4Writer).
class FragmentedMp4Driver {
 public:
  virtual ~FragmentedMp4Driver() = default;
  virtual void write(const std::uint8_t* rgba) = 0;
  virtual void finish() = 0;
  virtual std::int64_t framesWritten() const = 0;
};

// A video file read frame by frame, in BGR.
class VideoReaderDriver {
 public:
  virtual ~VideoReaderDriver() = default;
  virtual bool open(const std::string& path) = 0;
  // What the container says (a raw stream may say nonsense: the caller judges).
  virtual double frameCount() const = 0;
  virtual double fps() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual bool read(cv::Mat& frame) = 0;
  virtual void release() = 0;
};

// A video file written frame by frame from BGR frames, with the codec named by its four letters.
class VideoWriterDriver {
 public:
  virtual ~VideoWriterDriver() = default;
  // False when the codec or the file cannot be opened.
  virtual bool open(const std::string& path, int fourcc, double fps, int width, int height) = 0;
  virtual void write(const cv::Mat& frame) = 0;
  virtual void release() = 0;

  static constexpr int fourcc(char c1, char c2, char c3, char c4) {
    return (c1 & 255) | ((c2 & 255) << 8) | ((c3 & 255) << 16) | ((c4 & 255) << 24);
  }
};

// What the media module hands out. Each call makes a new driver (`makeH264Encoder` throws
// std::runtime_error when there is no H.264 encoder); `writeImage` writes one image file
// (its kind from the file name's extension; `options` as OpenCV's image writer takes them) and
// reports whether it was written.
struct MediaDrivers {
  // Changes whenever this table or a driver interface changes, so that a stale module is refused.
  static constexpr int kVersion = 1;

  int version = kVersion;
  std::unique_ptr<H264EncoderDriver> (*makeH264Encoder)() = nullptr;
  std::unique_ptr<Mp4MuxerDriver> (*openMp4Muxer)(const std::string& path) = nullptr;
  std::unique_ptr<FragmentedMp4Driver> (*openFragmentedMp4)(const std::string& path, int width, int height, int fps,
                                                            int encoderThreads) = nullptr;
  std::unique_ptr<VideoReaderDriver> (*makeVideoReader)() = nullptr;
  std::unique_ptr<VideoWriterDriver> (*makeVideoWriter)() = nullptr;
  bool (*writeImage)(const std::string& path, const cv::Mat& image, const std::vector<int>& options) = nullptr;

  // Loads the module on the first call (thread-safe) and returns its table. Throws
  // std::runtime_error, saying why, when the module cannot be loaded; a later call tries again.
  static const MediaDrivers& get();
};

// The module's one exported symbol.
extern "C" const MediaDrivers* headset_media_drivers();
