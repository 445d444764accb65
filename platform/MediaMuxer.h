#pragma once
// The platform's MP4 muxer, as the media-codec writer drives it: made on a file path (the file is
// created at once), one track added from the codec's output format, started, fed encoded samples
// with their buffer info, stopped (the file is finalised) and released. Behind it FFmpeg's
// libavformat writes a real MP4 file (through the media module's driver).
//
// As on the platform, the order is fixed: addTrack only before start, writeSampleData only between
// start and stop, stop only after start; other orders throw std::logic_error. A muxer released
// without a stop leaves a file without a playable video. Used by one thread at a time.
#include <memory>
#include <string>

#include "platform/ByteBuffer.h"
#include "platform/MediaCodec.h"
#include "platform/MediaFormat.h"

class Mp4MuxerDriver;

class MediaMuxer {
 public:
  struct OutputFormat {
    static constexpr int MUXER_OUTPUT_MPEG_4 = 0;
  };

  // Throws std::invalid_argument for another output format, std::runtime_error when the file (or
  // the media module) cannot be made.
  MediaMuxer(const std::string& path, int format);
  ~MediaMuxer();
  MediaMuxer(const MediaMuxer&) = delete;
  MediaMuxer& operator=(const MediaMuxer&) = delete;

  // An H.264 track from the codec's output format (size, frame rate, parameter sets in "csd-0").
  int addTrack(const MediaFormat& format);
  void start();
  // The bytes of `buffer` from info.offset, info.size long, as one sample at
  // info.presentationTimeUs; BUFFER_FLAG_KEY_FRAME in info.flags marks a sync sample.
  void writeSampleData(int trackIndex, const ByteBuffer& buffer, const MediaCodec::BufferInfo& info);
  void stop();
  void release();

 private:
  enum class State { Initialized, Started, Stopped, Released };
  State state_ = State::Initialized;
  std::unique_ptr<Mp4MuxerDriver> driver_;
};
