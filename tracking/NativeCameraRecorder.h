#pragma once
// A second writer of RGBA camera frames into an MP4 file, over the platform's video encoder and
// MP4 muxer instead of OpenCV: same shape as OpenCVRecorder (construct with size, frame rate and
// path; enqueue frames from the camera thread; Dispose to finish). Each frame is converted to
// semi-planar YUV 4:2:0 (colour format 21) here. Nothing in the application creates one.
//
// Dispose writes the tail: the frames still queued are encoded, the end of stream is signalled,
// the encoder is drained and the muxer stopped, so every frame queued before Dispose is in the file.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/MediaCodec.h"
#include "platform/MediaMuxer.h"

class NativeCameraRecorder {
 public:
  static constexpr std::size_t kMaxQueued = 5;

  // Throws when the encoder or the muxer cannot be set up.
  NativeCameraRecorder(int width, int height, int fps, std::string savePath);
  ~NativeCameraRecorder();
  NativeCameraRecorder(const NativeCameraRecorder&) = delete;
  NativeCameraRecorder& operator=(const NativeCameraRecorder&) = delete;

  // Copies and queues one RGBA frame; dropped when disposing, when more than kMaxQueued wait, or
  // when it is shorter than width x height x 4 bytes.
  void EnqueueFrame(std::span<const std::uint8_t> sourceRgbaData);
  void Dispose();

  // Keeps the encode thread from taking queued frames until resumed (Dispose resumes it too), so
  // that a caller can fill the queue and see exactly which frames are kept and which dropped.
  void HoldEncoding();
  void ResumeEncoding();

  // BT.601 limited range, integer arithmetic: the Y plane, then U and V interleaved (U first),
  // the chroma of each 2 x 2 block taken from its top-left pixel.
  static void RgbaToNv21(std::span<const std::uint8_t> rgba, std::span<std::uint8_t> nv21, int width, int height);

  std::size_t framesEncoded() const { return framesEncoded_.load(); }
  std::size_t framesDropped() const { return framesDropped_.load(); }

 private:
  using Buffer = std::vector<std::uint8_t>;

  void InitAndroidMediaCodec();
  void StartThread();
  void EncodeLoop();
  bool FeedEncoder(std::span<const std::uint8_t> yuvData, int flags = 0);
  bool DrainEncoder();
  void FinishStream();
  void DisposeAndroidResources();
  bool takeFrame(Buffer& frame);

  int _width;
  int _height;
  int _framerate;
  std::string _outputPath;
  std::atomic<bool> _isRecording{false};
  std::thread _encodeThread;
  std::mutex buffersMutex_;  // guards the queue, the pool and the hold
  bool encodingHeld_ = false;
  std::deque<Buffer> _frameQueue;
  std::vector<Buffer> _bufferPool;
  std::unique_ptr<MediaCodec> _mediaCodec;
  std::unique_ptr<MediaMuxer> _mediaMuxer;
  std::unique_ptr<MediaCodec::BufferInfo> _bufferInfo;
  int _trackIndex = -1;
  bool _muxerStarted = false;
  std::vector<std::uint8_t> _yuvBuffer;
  std::int64_t _frameCount = 0;
  bool endOfStream_ = false;

  std::atomic<std::size_t> framesEncoded_{0};
  std::atomic<std::size_t> framesDropped_{0};
};
