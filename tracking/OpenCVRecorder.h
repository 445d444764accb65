#pragma once
// Writes one recording's colour-camera video: RGBA frames from the camera service's thread are
// copied into pooled buffers and queued; a write thread of its own encodes them as H.264 into an
// MP4 file. The file is a fragmented MP4 (FragmentedMp4Writer), so that a crash or a kill during
// the recording leaves a playable video missing at most its last second or so: OpenCV's video
// writer cannot be asked for that form, so the file is written with FFmpeg's libraries directly.
//
// Construct (which opens the file and starts the thread), EnqueueFrame any number of times from
// one producer thread, then Release from the owner's thread. At most 30 frames are in flight: a
// frame arriving while all 30 buffers are queued or being written is dropped, so the camera thread
// never waits on the encoder.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tracking/FragmentedMp4Writer.h"

class OpenCVRecorder {
 public:
  static constexpr int kPoolBuffers = 30;

  OpenCVRecorder(int width, int height, int fps, std::string path);
  ~OpenCVRecorder();
  OpenCVRecorder(const OpenCVRecorder&) = delete;
  OpenCVRecorder& operator=(const OpenCVRecorder&) = delete;

  void StartRecording();
  // Copies the first width x height x 4 bytes of `rawData` (RGBA, row after row) and queues them;
  // returns at once. Dropped when not recording, when every buffer is in use, or when `rawData`
  // is shorter than one frame.
  void EnqueueFrame(std::span<const std::uint8_t> rawData);
  // Stops taking frames, waits until every queued frame is written, finalises the file and frees
  // the frame buffers. A second call only logs again.
  void Release();

  // Holds the write thread before its next frame until resumed (Release resumes it too), so that
  // a caller can fill the queue and see exactly which frames the pool keeps and which it drops.
  void HoldWriting();
  void ResumeWriting();

  bool isRecording() const { return _isRecording.load(std::memory_order_acquire); }
  std::size_t framesWritten() const { return framesWritten_.load(); }
  std::size_t framesDropped() const { return framesDropped_.load(); }
  // Frame buffers ever allocated (30 unless frames went missing).
  std::size_t buffersAllocated() const { return buffersAllocated_.load(); }

 private:
  using Buffer = std::unique_ptr<std::uint8_t[]>;

  void WriteLoop();
  Buffer allocateBuffer();

  int _width;
  int _height;
  int _fps;
  std::string _savePath;
  // Used by the write thread alone while it runs, by the owner's thread before and after.
  std::unique_ptr<FragmentedMp4Writer> _writer;
  std::thread _writeThread;
  std::atomic<bool> _isRecording{false};
  // The queue and the pool are shared by the camera thread and the write thread; one short lock
  // guards both (a pointer moves under it, never a frame's bytes).
  std::mutex buffersMutex_;
  std::deque<Buffer> _frameQueue;
  std::vector<Buffer> _bufferPool;
  std::size_t _frameSize;
  // Under buffersMutex_, so that once HoldWriting returns no further frame leaves the queue.
  std::condition_variable holdChanged_;
  bool writingHeld_ = false;

  std::atomic<std::size_t> framesWritten_{0};
  std::atomic<std::size_t> framesDropped_{0};
  std::atomic<std::size_t> buffersAllocated_{0};
};
