#pragma once
// The platform's video encoder, as the media-codec writer drives it: configure with a format,
// start, feed raw pictures through dequeued input buffers, collect encoded output through dequeued
// output buffers, stop, release. Behind it a real H.264 encoder (FFmpeg's libavcodec) turns
// semi-planar 4:2:0 pictures (colour format 21) into H.264 access units, so what a muxer writes
// from its output is a real, decodable stream. The encoder is the media module's driver; the
// buffer protocol below is kept here.
//
// The platform's protocol as callers rely on it:
//   - dequeueOutputBuffer reports INFO_OUTPUT_FORMAT_CHANGED once, before the first output buffer;
//     getOutputFormat then carries the parameter sets as "csd-0";
//   - the first output buffer after that holds the parameter sets, flagged BUFFER_FLAG_CODEC_CONFIG;
//   - an input queued with BUFFER_FLAG_END_OF_STREAM flushes the encoder; once every held picture
//     has come out, one empty output buffer flagged BUFFER_FLAG_END_OF_STREAM follows;
//   - calls out of order (a queue before start, an unknown buffer index) throw std::logic_error or
//     std::invalid_argument, as the platform raises its state and argument errors.
// Thread-safe: every call takes the codec's lock. The encoder works inside queueInputBuffer, so
// output is ready as soon as the input call returns (the encoder may hold a few pictures back
// until more input or the end of stream arrives, as hardware encoders do).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ByteBuffer.h"
#include "platform/MediaFormat.h"

class MediaCodec {
 public:
  struct BufferInfo {
    int offset = 0;
    int size = 0;
    std::int64_t presentationTimeUs = 0;
    int flags = 0;
  };

  static constexpr int CONFIGURE_FLAG_ENCODE = 1;
  static constexpr int BUFFER_FLAG_KEY_FRAME = 1;
  static constexpr int BUFFER_FLAG_CODEC_CONFIG = 2;
  static constexpr int BUFFER_FLAG_END_OF_STREAM = 4;
  static constexpr int INFO_TRY_AGAIN_LATER = -1;
  static constexpr int INFO_OUTPUT_FORMAT_CHANGED = -2;

  // Throws std::invalid_argument for a type other than "video/avc", std::runtime_error when no
  // H.264 encoder (or no media module) is available.
  static std::unique_ptr<MediaCodec> createEncoderByType(const std::string& mime);

  // Test hook of the stand-in: input buffers of this many bytes instead of one picture's size
  // (0: one picture), as some devices hand out; applies to codecs started afterwards.
  static void simulateInputBufferCapacity(std::size_t bytes);

  ~MediaCodec();
  MediaCodec(const MediaCodec&) = delete;
  MediaCodec& operator=(const MediaCodec&) = delete;

  // `surface` and `crypto` must be null (input comes through buffers). Throws on a format the
  // encoder refuses (no size, odd size, another colour format).
  void configure(const MediaFormat& format, const void* surface, const void* crypto, int flags);
  void start();

  // Index of a free input buffer, waiting up to `timeoutUs` (negative: without limit); -1 when none
  // became free, and always after the end of stream was queued.
  int dequeueInputBuffer(std::int64_t timeoutUs);
  // The dequeued input buffer, or null for an index not held by the caller.
  ByteBuffer* getInputBuffer(int index);
  void queueInputBuffer(int index, int offset, int size, std::int64_t presentationTimeUs, int flags);

  // Index of an output buffer (its range in `info`), INFO_OUTPUT_FORMAT_CHANGED, or
  // INFO_TRY_AGAIN_LATER. Output never arrives while the caller waits, so it does not wait.
  int dequeueOutputBuffer(BufferInfo& info, std::int64_t timeoutUs);
  MediaFormat getOutputFormat() const;
  ByteBuffer* getOutputBuffer(int index);
  void releaseOutputBuffer(int index, bool render);

  void stop();
  void release();

 private:
  struct Impl;
  MediaCodec();
  std::unique_ptr<Impl> impl_;
};
