/*
 * Encodes RGBA frames to H.264 and muxes them into an MP4 on a thread of its own. EnqueueFrame
 * copies a frame into a queue; EncodeLoop takes it, converts it to YUV, feeds the encoder and
 * moves finished output to the muxer. Copy buffers return to a pool shared with the caller's side
 * under buffersMutex_. Once the constructor has set up the codec and muxer, only the encode thread
 * touches them, through to their release; Dispose just clears the flag and joins.
 */
#include "tracking/NativeCameraRecorder.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "engine/Log.h"

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

NativeCameraRecorder::NativeCameraRecorder(int width, int height, int fps, std::string savePath)
    : _width(width), _height(height), _framerate(fps), _outputPath(std::move(savePath)) {
  // One luma byte per pixel plus two chroma bytes per 2 x 2 block makes 3/2 bytes per pixel: 1280
  // x 720 needs 1382400. A negative size counts as 0 instead of wrapping to a huge unsigned one.
  _yuvBuffer.assign(static_cast<std::size_t>(width > 0 ? width : 0) * static_cast<std::size_t>(height > 0 ? height : 0) * 3 / 2, 0);
  InitAndroidMediaCodec();
  // Started last, since the thread uses the codec and muxer without a lock.
  StartThread();
}

NativeCameraRecorder::~NativeCameraRecorder() { Dispose(); }

void NativeCameraRecorder::InitAndroidMediaCodec() {
  if (!std::filesystem::exists(_outputPath)) std::ofstream(_outputPath, std::ios::binary).close();

  MediaFormat format = MediaFormat::createVideoFormat("video/avc", _width, _height);
  format.setInteger("color-format", 21);
  format.setInteger("bitrate", _width * _height * 6);
  format.setInteger("frame-rate", _framerate);
  format.setInteger("i-frame-interval", 1);

  _mediaCodec = MediaCodec::createEncoderByType("video/avc");
  _mediaCodec->configure(format, nullptr, nullptr, MediaCodec::CONFIGURE_FLAG_ENCODE);
  _mediaCodec->start();
  _mediaMuxer = std::make_unique<MediaMuxer>(_outputPath, MediaMuxer::OutputFormat::MUXER_OUTPUT_MPEG_4);
  _bufferInfo = std::make_unique<MediaCodec::BufferInfo>();
  engine::Log::info(fmt::format("[Recorder] Init Success: {0}x{1}", _width, _height));
}

void NativeCameraRecorder::StartThread() {
  // Set before the thread exists; otherwise the loop could see false and finish the stream at
  // once.
  _isRecording.store(true);
  _frameCount = 0;
  _encodeThread = std::thread(&NativeCameraRecorder::EncodeLoop, this);
}

// The queue length is tested before the push, so with kMaxQueued at 5 a sixth waiting frame is
// still accepted and the next one dropped.
void NativeCameraRecorder::EnqueueFrame(std::span<const std::uint8_t> sourceRgbaData) {
  const std::size_t frameBytes = static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height) * 4;
  Buffer buffer;
  {
    std::lock_guard lock(buffersMutex_);
    // A short frame would be read past its end by the conversion.
    if (!_isRecording.load() || _frameQueue.size() > kMaxQueued || sourceRgbaData.size() < frameBytes) {
      framesDropped_.fetch_add(1);
      return;
    }
    if (!_bufferPool.empty()) {
      buffer = std::move(_bufferPool.back());
      _bufferPool.pop_back();
    }
  }
  if (buffer.empty()) buffer.resize(sourceRgbaData.size());
  // A pooled buffer keeps the size of the frame it was made for, and the copy below needs equal
  // sizes.
  if (buffer.size() != sourceRgbaData.size()) {
    framesDropped_.fetch_add(1);
    return;
  }
  // Copied outside the lock, as the buffer belongs to this call alone until it is queued; the
  // encode thread is not held up meanwhile.
  std::memcpy(buffer.data(), sourceRgbaData.data(), buffer.size());
  std::lock_guard lock(buffersMutex_);
  _frameQueue.push_back(std::move(buffer));
}

void NativeCameraRecorder::HoldEncoding() {
  std::lock_guard lock(buffersMutex_);
  encodingHeld_ = true;
}

void NativeCameraRecorder::ResumeEncoding() {
  std::lock_guard lock(buffersMutex_);
  encodingHeld_ = false;
}

bool NativeCameraRecorder::takeFrame(Buffer& frame) {
  std::lock_guard lock(buffersMutex_);
  // A hold looks like an empty queue to the encode thread, which goes on draining output.
  if (encodingHeld_ || _frameQueue.empty()) return false;
  frame = std::move(_frameQueue.front());
  _frameQueue.pop_front();
  return true;
}

void NativeCameraRecorder::EncodeLoop() {
  while (_isRecording.load()) {
    try {
      if (!_mediaCodec || !_mediaMuxer || !_bufferInfo) {
        sleepMs(100);
        continue;
      }
      Buffer frame;
      const bool took = takeFrame(frame);
      if (took) {
        RgbaToNv21(frame, _yuvBuffer, _width, _height);
        FeedEncoder(_yuvBuffer);
        std::lock_guard lock(buffersMutex_);
        _bufferPool.push_back(std::move(frame));
      }
      // Sleeps only when a pass neither took a frame nor moved any output.
      if (!DrainEncoder() && !took) sleepMs(5);
    } catch (const std::exception&) {
      sleepMs(10);
    }
  }
  FinishStream();
  DisposeAndroidResources();
}

void NativeCameraRecorder::FinishStream() {
  if (!_mediaCodec || !_mediaMuxer || !_bufferInfo) return;
  try {
    Buffer frame;
    while (takeFrame(frame)) {
      RgbaToNv21(frame, _yuvBuffer, _width, _height);
      FeedEncoder(_yuvBuffer);
      DrainEncoder();
    }
    int index = -1;
    // Waits up to 100 times 10 ms for an input buffer. Draining in between matters, because an
    // encoder whose output is not collected may stop freeing input.
    for (int attempt = 0; index < 0 && attempt < 100; ++attempt) {
      index = _mediaCodec->dequeueInputBuffer(10000);
      if (index < 0) DrainEncoder();
    }
    if (index < 0) return;
    // An empty buffer carries the end-of-stream flag, stamped one frame after the last one fed.
    _mediaCodec->queueInputBuffer(index, 0, 0, _frameCount * 1000000 / _framerate, MediaCodec::BUFFER_FLAG_END_OF_STREAM);
    // Everything the encoder still holds comes out before its end-of-stream buffer.
    for (int idle = 0; !endOfStream_ && idle < 400;) {
      // Any output resets the count, so the wait gives up only after 400 idle passes of 5 ms,
      // about 2 s without progress.
      if (DrainEncoder()) {
        idle = 0;
      } else if (!endOfStream_) {
        ++idle;
        sleepMs(5);
      }
    }
  } catch (const std::exception& e) {
    engine::Log::error(std::string("[Recorder] Dispose Error: ") + e.what());
  }
}

void NativeCameraRecorder::RgbaToNv21(std::span<const std::uint8_t> rgba, std::span<std::uint8_t> nv21, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const std::size_t frameSize = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (rgba.size() < frameSize * 4 || nv21.size() < frameSize) return;
  std::size_t uvIndex = frameSize;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const std::size_t pixel = static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column);
      const int r = rgba[pixel * 4];
      const int g = rgba[pixel * 4 + 1];
      const int b = rgba[pixel * 4 + 2];
      // Adding 128 before the shift rounds to nearest. White gives (220 * 255 + 128) >> 8 = 219,
      // plus 16 = 235; black gives 16. The chroma weights each sum to zero, so any grey lands on
      // 128.
      nv21[pixel] = static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
      // With odd sizes there are more blocks than room: 3 x 3 has 13 bytes, 4 of them chroma, so
      // the bound ends the writing after two of the four pairs.
      if (row % 2 == 0 && column % 2 == 0 && uvIndex + 1 < nv21.size()) {
        nv21[uvIndex++] = static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
        nv21[uvIndex++] = static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
      }
    }
  }
}

bool NativeCameraRecorder::FeedEncoder(std::span<const std::uint8_t> yuvData, int flags) {
  try {
    const int index = _mediaCodec->dequeueInputBuffer(2000);
    if (index < 0) return false;
    ByteBuffer* input = _mediaCodec->getInputBuffer(index);
    if (!input) return false;
    input->clear();
    // Time comes from the count of frames fed, not from a clock: at 30 fps frame 45 is stamped
    // 1500000 us. Dropped frames do not advance the count, so they leave no gap in the video.
    const std::int64_t presentationTimeUs = _frameCount * 1000000 / _framerate;
    if (yuvData.size() > input->capacity()) {
      // Copying it would run past the codec's buffer: the frame is dropped, the buffer handed back.
      _mediaCodec->queueInputBuffer(index, 0, 0, presentationTimeUs, flags);
      framesDropped_.fetch_add(1);
      return false;
    }
    std::memcpy(input->address(), yuvData.data(), yuvData.size());
    _mediaCodec->queueInputBuffer(index, 0, static_cast<int>(yuvData.size()), presentationTimeUs, flags);
    ++_frameCount;
    framesEncoded_.fetch_add(1);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Empties the encoder without waiting (timeout 0) and tells whether anything was moved, which the
// callers use to decide on sleeping.
bool NativeCameraRecorder::DrainEncoder() {
  if (!_mediaMuxer) return false;
  bool work = false;
  while (true) {
    const int index = _mediaCodec->dequeueOutputBuffer(*_bufferInfo, 0);
    if (index == MediaCodec::INFO_OUTPUT_FORMAT_CHANGED) {
      // The muxer can start only once it has its track, and the track needs the format that the
      // encoder announces ahead of its first samples.
      _trackIndex = _mediaMuxer->addTrack(_mediaCodec->getOutputFormat());
      _mediaMuxer->start();
      _muxerStarted = true;
      engine::Log::info("[Recorder] Muxer Started! Data is flowing!");
      work = true;
      continue;
    }
    if (index < 0) return work;
    if (_muxerStarted) {
      ByteBuffer* output = _mediaCodec->getOutputBuffer(index);
      // Codec configuration data is skipped because the track's format already carries it.
      if (output && !(_bufferInfo->flags & MediaCodec::BUFFER_FLAG_CODEC_CONFIG) && _bufferInfo->size > 0) {
        _mediaMuxer->writeSampleData(_trackIndex, *output, *_bufferInfo);
        work = true;
      }
    }
    // Read before the buffer is released. The last buffer may be empty and return false, which is
    // why FinishStream also looks at endOfStream_.
    const bool last = (_bufferInfo->flags & MediaCodec::BUFFER_FLAG_END_OF_STREAM) != 0;
    _mediaCodec->releaseOutputBuffer(index, false);
    if (last) {
      endOfStream_ = true;
      return work;
    }
  }
}

void NativeCameraRecorder::DisposeAndroidResources() {
  try {
    if (_mediaCodec) {
      _mediaCodec->stop();
      _mediaCodec->release();
    }
    if (_mediaMuxer) {
      // A muxer that was never started must not be stopped, only released.
      if (_muxerStarted) {
        _mediaMuxer->stop();
        engine::Log::info("[Recorder] File Saved! Size > 0 now?");
      }
      _mediaMuxer->release();
    }
  } catch (const std::exception& e) {
    engine::Log::error(std::string("[Recorder] Dispose Error: ") + e.what());
  }
}

void NativeCameraRecorder::Dispose() {
  // Every queued frame is encoded before the stream ends, held or not: resumed before the loop
  // can see the stop and drain the queue.
  ResumeEncoding();
  _isRecording.store(false);
  // A second call finds nothing to join, so the destructor may follow an explicit Dispose.
  if (_encodeThread.joinable()) _encodeThread.join();
}
