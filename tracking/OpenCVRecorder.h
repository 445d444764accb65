#pragma once
// Writes one recording's colour-camera video: RGBA frames from the camera service's thread are
// copied into pooled buffers and queued; a write thread of its own encodes them as H.264 into an
// MP4 file. The file is a fragmented MP4 (FragmentedMp4Writer), so that a crash or a kill during
// the recording leaves a playable video missing at most its last second or so: OpenCV's video
// writer cannot be asked for that form, so the file is written with FFmpeg's libraries directly.
//
// Construct (which starts the write thread; the thread opens the file), EnqueueFrame any number
// of times from one producer thread, then Release or ReleaseWithoutWaiting from the owner's
// thread. Opening the encoder and finishing the file take a few hundred milliseconds, so both run
// on the write thread, never on the caller's: frames that arrive while the file opens wait in the
// queue, in order. At most 30 frames are in flight: a frame arriving while all 30 buffers are
// queued or being written is dropped, so the camera thread never waits on the encoder. The encoder
// runs on kEncoderThreads threads, so that it leaves the other cores to the frame loop.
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

#include "platform/FragmentedMp4Writer.h"

class OpenCVRecorder {
 public:
  static constexpr int kPoolBuffers = 30;
  static constexpr int kEncoderThreads = 2;

  OpenCVRecorder(int width, int height, int fps, std::string path);
  // Waits for the write thread: a writer released without waiting is finished first.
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
  // Stops taking frames and returns at once; the write thread writes every queued frame,
  // finalises the file, frees the buffers and logs that the recording was saved.
  void ReleaseWithoutWaiting();

  // Holds the write thread before its next frame until resumed (Release resumes it too), so that
  // a caller can fill the queue and see exactly which frames the pool keeps and which it drops.
  void HoldWriting();
  void ResumeWriting();

  // True while the video is being written: from the start until the file is final (or could not
  // be opened).
  bool isRecording() const { return _isRecording.load(std::memory_order_acquire); }
  std::size_t framesWritten() const { return framesWritten_.load(); }
  std::size_t framesDropped() const { return framesDropped_.load(); }
  // Frame buffers ever allocated (30 unless frames went missing).
  std::size_t buffersAllocated() const { return buffersAllocated_.load(); }

 private:
  // A frame buffer is mapped from the system on its own and unmapped when it goes: freed through
  // the heap, the 30 buffers of every recording (190 MB at the camera's size) would stay with the
  // process after the recording and make its memory swing from one recording to the next.
  struct Unmap {
    std::size_t bytes = 0;
    void operator()(std::uint8_t* p) const;
  };
  using Buffer = std::unique_ptr<std::uint8_t[], Unmap>;

  void WriteLoop();
  bool OpenFile();
  void FinishFile();
  Buffer allocateBuffer();

  int _width;
  int _height;
  int _fps;
  std::string _savePath;
  // The write thread's alone while it runs.
  std::unique_ptr<FragmentedMp4Writer> _writer;
  std::thread _writeThread;
  std::atomic<bool> _isRecording{false};
  // Frames are taken from the start until a release (or a failed open).
  std::atomic<bool> _acceptingFrames{false};
  // Set by the write thread once it has reported the saved file; a Release after that does not
  // report it a second time.
  std::atomic<bool> savedReported_{false};
  // The queue and the pool are shared by the camera thread and the write thread; one short lock
  // guards both (a pointer moves under it, never a frame's bytes).
  std::mutex buffersMutex_;
  std::deque<Buffer> _frameQueue;
  std::vector<Buffer> _bufferPool;
  std::size_t _frameSize;
  // Under buffersMutex_, so that once HoldWriting returns no further frame leaves the queue; the
  // write thread also waits on it for frames and for the release.
  std::condition_variable holdChanged_;
  bool writingHeld_ = false;

  std::atomic<std::size_t> framesWritten_{0};
  std::atomic<std::size_t> framesDropped_{0};
  std::atomic<std::size_t> buffersAllocated_{0};
};
