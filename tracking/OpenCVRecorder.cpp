#include "tracking/OpenCVRecorder.h"

#include <sys/mman.h>

#include <cstring>
#include <exception>
#include <new>

#include "engine/Log.h"

OpenCVRecorder::OpenCVRecorder(int width, int height, int fps, std::string path)
    : _width(width), _height(height), _fps(fps), _savePath(std::move(path)),
      _frameSize(static_cast<std::size_t>(width > 0 ? width : 0) * static_cast<std::size_t>(height > 0 ? height : 0) * 4) {
  {
    std::lock_guard lock(buffersMutex_);
    for (int i = 0; i < kPoolBuffers; ++i) _bufferPool.push_back(allocateBuffer());
  }
  StartRecording();
}

OpenCVRecorder::~OpenCVRecorder() {
  _acceptingFrames.store(false, std::memory_order_release);
  ResumeWriting();
  if (_writeThread.joinable()) _writeThread.join();
}

void OpenCVRecorder::Unmap::operator()(std::uint8_t* p) const {
  if (p) ::munmap(p, bytes);
}

OpenCVRecorder::Buffer OpenCVRecorder::allocateBuffer() {
  buffersAllocated_.fetch_add(1);
  // Not written here: every frame is copied over a whole buffer before it is read, so the pages
  // are first touched on the camera's thread rather than the owner's.
  const std::size_t bytes = _frameSize > 0 ? _frameSize : 1;
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return Buffer(static_cast<std::uint8_t*>(p), Unmap{bytes});
}

void OpenCVRecorder::StartRecording() {
  if (_writeThread.joinable()) return;
  if (_savePath.empty() || _frameSize == 0) {
    engine::Log::error("[OpenCV] Failed to open VideoWriter at " + _savePath +
                       ". Try changing extension to .avi or codec to MJPG.");
    return;
  }
  // Frames are queued from now on, while the write thread opens the file.
  _isRecording.store(true, std::memory_order_release);
  _acceptingFrames.store(true, std::memory_order_release);
  _writeThread = std::thread(&OpenCVRecorder::WriteLoop, this);
}

bool OpenCVRecorder::OpenFile() {
  try {
    _writer = std::make_unique<FragmentedMp4Writer>(_savePath, _width, _height, _fps, kEncoderThreads);
  } catch (const std::exception& e) {
    engine::Log::warning(std::string("[OpenCV] ") + e.what());
    engine::Log::error("[OpenCV] Failed to open VideoWriter at " + _savePath +
                       ". Try changing extension to .avi or codec to MJPG.");
    return false;
  }
  engine::Log::error("[OpenCV] Recording started: " + _savePath);
  return true;
}

void OpenCVRecorder::EnqueueFrame(std::span<const std::uint8_t> rawData) {
  if (!_acceptingFrames.load(std::memory_order_acquire)) return;
  // A short frame would be read past its end; it is not a frame of this video.
  if (rawData.size() < _frameSize) {
    framesDropped_.fetch_add(1);
    return;
  }
  Buffer buffer;
  {
    std::lock_guard lock(buffersMutex_);
    if (!_acceptingFrames.load(std::memory_order_acquire)) return;
    if (!_bufferPool.empty()) {
      buffer = std::move(_bufferPool.back());
      _bufferPool.pop_back();
    } else if (_frameQueue.size() > 10) {
      framesDropped_.fetch_add(1);
      return;
    }
  }
  if (!buffer) buffer = allocateBuffer();
  std::memcpy(buffer.get(), rawData.data(), _frameSize);
  {
    std::lock_guard lock(buffersMutex_);
    _frameQueue.push_back(std::move(buffer));
  }
  holdChanged_.notify_all();
}

void OpenCVRecorder::HoldWriting() {
  std::lock_guard lock(buffersMutex_);
  writingHeld_ = true;
}

void OpenCVRecorder::ResumeWriting() {
  {
    std::lock_guard lock(buffersMutex_);
    writingHeld_ = false;
  }
  holdChanged_.notify_all();
}

void OpenCVRecorder::WriteLoop() {
  if (!OpenFile()) {
    _acceptingFrames.store(false, std::memory_order_release);
    {
      std::lock_guard lock(buffersMutex_);
      _frameQueue.clear();
      _bufferPool.clear();
    }
    _isRecording.store(false, std::memory_order_release);
    return;
  }
  while (true) {
    Buffer buffer;
    {
      std::unique_lock lock(buffersMutex_);
      holdChanged_.wait(lock, [this] {
        return !writingHeld_ && (!_frameQueue.empty() || !_acceptingFrames.load(std::memory_order_acquire));
      });
      if (_frameQueue.empty()) break;  // released, and every queued frame is written
      buffer = std::move(_frameQueue.front());
      _frameQueue.pop_front();
    }
    try {
      // The encoder converts straight from the pooled buffer; nothing is copied twice.
      _writer->write(buffer.get());
      framesWritten_.fetch_add(1);
    } catch (const std::exception& e) {
      engine::Log::error(std::string("[OpenCV] Write error: ") + e.what());
    }
    std::lock_guard lock(buffersMutex_);
    _bufferPool.push_back(std::move(buffer));
  }
  FinishFile();
}

void OpenCVRecorder::FinishFile() {
  try {
    _writer->finish();
  } catch (const std::exception& e) {
    engine::Log::error(std::string("[OpenCV] Write error: ") + e.what());
  }
  _writer.reset();
  {
    // The file is final; the buffers go now rather than with the writer object, so a stopped
    // recording holds no frame pool while the next one builds its own.
    std::lock_guard lock(buffersMutex_);
    _bufferPool.clear();
    _frameQueue.clear();
  }
  engine::Log::info("[OpenCV] Recording stopped and saved.");
  savedReported_.store(true, std::memory_order_release);
  _isRecording.store(false, std::memory_order_release);
}

void OpenCVRecorder::ReleaseWithoutWaiting() {
  _acceptingFrames.store(false, std::memory_order_release);
  // Every queued frame is written before the file is finalised, held or not.
  ResumeWriting();
}

void OpenCVRecorder::Release() {
  ReleaseWithoutWaiting();
  if (_writeThread.joinable()) _writeThread.join();
  {
    std::lock_guard lock(buffersMutex_);
    _bufferPool.clear();
    _frameQueue.clear();
  }
  // The write thread has said so for the file it saved; every other call says it here.
  if (!savedReported_.exchange(false)) engine::Log::info("[OpenCV] Recording stopped and saved.");
}
