// The MP4 muxer's driver: one H.264 track through libavformat.
#include <algorithm>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "platform/media/FfmpegError.h"
#include "platform/media/MediaModuleParts.h"

namespace {

// Sample times in the file count 90 kHz ticks: every frame rate in use divides it into whole ticks
// (30 frames per second: 3000 each), so the file declares the rate exactly.
constexpr AVRational kTrackTimeBase{1, 90000};
// The unit of the presentation times that writeSample receives.
constexpr AVRational kMicroseconds{1, 1000000};

// The calls go in the order addVideoTrack, start, writeSample, finish, because the header written
// by start describes the tracks and must come before any sample. One packet is reused for all
// samples, and `lastDts_` carries the last file time from one sample to the next.
class FfmpegMp4Muxer final : public Mp4MuxerDriver {
 public:
  explicit FfmpegMp4Muxer(const std::string& path) {
    // The destructor does not run for a constructor that throws, so what was made so far is
    // released here.
    try {
      checkFfmpeg(avformat_alloc_output_context2(&context_, nullptr, "mp4", path.c_str()), "MediaMuxer");
      checkFfmpeg(avio_open(&context_->pb, path.c_str(), AVIO_FLAG_WRITE), "MediaMuxer: cannot create the file");
      packet_ = av_packet_alloc();
      if (!packet_) throw std::runtime_error("MediaMuxer: out of memory");
    } catch (...) {
      free();
      throw;
    }
  }
  ~FfmpegMp4Muxer() override { free(); }

  int trackCount() const override { return static_cast<int>(context_->nb_streams); }

  int addVideoTrack(int width, int height, int frameRate, const std::vector<std::uint8_t>& parameterSets) override {
    AVStream* stream = avformat_new_stream(context_, nullptr);
    if (!stream) throw std::runtime_error("MediaMuxer.addTrack: out of memory");
    AVCodecParameters* par = stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_H264;
    par->width = width;
    par->height = height;
    par->format = AV_PIX_FMT_YUV420P;
    if (!parameterSets.empty()) {
      // libavformat frees this buffer together with the stream, so it must come from FFmpeg's own
      // allocator. The zeroed padding is for its parsers, which may read past the end; it is not
      // counted in the size.
      par->extradata = static_cast<std::uint8_t*>(av_mallocz(parameterSets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
      if (!par->extradata) throw std::runtime_error("MediaMuxer.addTrack: out of memory");
      std::copy(parameterSets.begin(), parameterSets.end(), par->extradata);
      par->extradata_size = static_cast<int>(parameterSets.size());
    }
    if (frameRate > 0) {
      stream->avg_frame_rate = AVRational{frameRate, 1};
      stream->r_frame_rate = AVRational{frameRate, 1};
    }
    // Only a request: writing the header may settle on another time base, which is why writeSample
    // converts to the stream's own value.
    stream->time_base = kTrackTimeBase;
    return stream->index;
  }

  void start() override { checkFfmpeg(avformat_write_header(context_, nullptr), "MediaMuxer.start"); }

  void writeSample(int track, const std::uint8_t* bytes, int size, std::int64_t presentationTimeUs, bool keyFrame) override {
    AVStream* stream = context_->streams[track];
    // The muxer copies what it keeps; the packet only lends the caller's bytes for this call.
    checkFfmpeg(av_new_packet(packet_, size), "MediaMuxer.writeSampleData");
    std::copy_n(bytes, size, packet_->data);
    packet_->stream_index = track;
    // Rounds to the nearest tick: 33333 microseconds are 2999.97 ticks and become 3000.
    packet_->pts = av_rescale_q(presentationTimeUs, kMicroseconds, stream->time_base);
    // The muxer refuses a decoding time that does not rise. A sample that lands on or before the
    // last tick moves just past it: a second 3000 becomes 3001.
    if (lastDts_ != AV_NOPTS_VALUE && packet_->pts <= lastDts_) packet_->pts = lastDts_ + 1;
    // Equal times are right only for a stream without B-frames, where pictures are decoded in the
    // order they are shown.
    packet_->dts = packet_->pts;
    lastDts_ = packet_->dts;
    if (keyFrame) packet_->flags |= AV_PKT_FLAG_KEY;
    const int rc = av_write_frame(context_, packet_);
    // Released before the check, so a failed write does not keep the buffer.
    av_packet_unref(packet_);
    checkFfmpeg(rc, "MediaMuxer.writeSampleData");
  }

  void finish() override {
    checkFfmpeg(av_write_trailer(context_), "MediaMuxer.stop");
    // Closed after the trailer, which still needs the file; the pointer becomes null, so free does
    // not close it again.
    checkFfmpeg(avio_closep(&context_->pb), "MediaMuxer.stop");
  }

 private:
  // Serves the destructor and the failed constructor alike, so either part may be missing.
  void free() {
    if (context_) {
      if (context_->pb) avio_closep(&context_->pb);
      avformat_free_context(context_);
      context_ = nullptr;
    }
    av_packet_free(&packet_);
  }

  AVFormatContext* context_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::int64_t lastDts_ = AV_NOPTS_VALUE;
};

}  // namespace

std::unique_ptr<Mp4MuxerDriver> openFfmpegMp4Muxer(const std::string& path) { return std::make_unique<FfmpegMp4Muxer>(path); }
