#include "platform/MediaMuxer.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace {

std::string avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

void check(int code, const char* what) {
  if (code < 0) throw std::runtime_error(std::string(what) + ": " + avError(code));
}

// Sample times in the file count 90 kHz ticks: every frame rate in use divides it into whole ticks
// (30 frames per second: 3000 each), so the file declares the rate exactly.
constexpr AVRational kTrackTimeBase{1, 90000};
constexpr AVRational kMicroseconds{1, 1000000};

}  // namespace

struct MediaMuxer::Impl {
  enum class State { Initialized, Started, Stopped, Released };
  State state = State::Initialized;
  AVFormatContext* context = nullptr;
  AVPacket* packet = nullptr;
  std::int64_t lastDts = AV_NOPTS_VALUE;

  void free() {
    if (context) {
      if (context->pb) avio_closep(&context->pb);
      avformat_free_context(context);
      context = nullptr;
    }
    av_packet_free(&packet);
  }
};

MediaMuxer::MediaMuxer(const std::string& path, int format) : impl_(std::make_unique<Impl>()) {
  if (format != OutputFormat::MUXER_OUTPUT_MPEG_4) throw std::invalid_argument("MediaMuxer: only MPEG-4 output");
  try {
    check(avformat_alloc_output_context2(&impl_->context, nullptr, "mp4", path.c_str()), "MediaMuxer");
    check(avio_open(&impl_->context->pb, path.c_str(), AVIO_FLAG_WRITE), "MediaMuxer: cannot create the file");
    impl_->packet = av_packet_alloc();
    if (!impl_->packet) throw std::runtime_error("MediaMuxer: out of memory");
  } catch (...) {
    impl_->free();
    throw;
  }
}

MediaMuxer::~MediaMuxer() { impl_->free(); }

int MediaMuxer::addTrack(const MediaFormat& format) {
  if (impl_->state != Impl::State::Initialized) throw std::logic_error("MediaMuxer.addTrack after start");
  if (format.getString(MediaFormat::KEY_MIME) != MediaFormat::MIMETYPE_VIDEO_AVC)
    throw std::invalid_argument("MediaMuxer.addTrack: only video/avc tracks");
  if (impl_->context->nb_streams > 0) throw std::logic_error("MediaMuxer.addTrack: one track only");
  AVStream* stream = avformat_new_stream(impl_->context, nullptr);
  if (!stream) throw std::runtime_error("MediaMuxer.addTrack: out of memory");
  AVCodecParameters* par = stream->codecpar;
  par->codec_type = AVMEDIA_TYPE_VIDEO;
  par->codec_id = AV_CODEC_ID_H264;
  par->width = format.getInteger(MediaFormat::KEY_WIDTH);
  par->height = format.getInteger(MediaFormat::KEY_HEIGHT);
  par->format = AV_PIX_FMT_YUV420P;
  if (const auto* csd = format.getByteBuffer(MediaFormat::KEY_CSD_0); csd && !csd->empty()) {
    par->extradata = static_cast<std::uint8_t*>(av_mallocz(csd->size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata) throw std::runtime_error("MediaMuxer.addTrack: out of memory");
    std::copy(csd->begin(), csd->end(), par->extradata);
    par->extradata_size = static_cast<int>(csd->size());
  }
  const int rate = format.getInteger(MediaFormat::KEY_FRAME_RATE, 0);
  if (rate > 0) {
    stream->avg_frame_rate = AVRational{rate, 1};
    stream->r_frame_rate = AVRational{rate, 1};
  }
  stream->time_base = kTrackTimeBase;
  return stream->index;
}

void MediaMuxer::start() {
  if (impl_->state != Impl::State::Initialized) throw std::logic_error("MediaMuxer.start twice");
  if (impl_->context->nb_streams == 0) throw std::logic_error("MediaMuxer.start without a track");
  check(avformat_write_header(impl_->context, nullptr), "MediaMuxer.start");
  impl_->state = Impl::State::Started;
}

void MediaMuxer::writeSampleData(int trackIndex, const ByteBuffer& buffer, const MediaCodec::BufferInfo& info) {
  if (impl_->state != Impl::State::Started) throw std::logic_error("MediaMuxer.writeSampleData while not started");
  if (trackIndex < 0 || static_cast<unsigned>(trackIndex) >= impl_->context->nb_streams)
    throw std::invalid_argument("MediaMuxer.writeSampleData: no track " + std::to_string(trackIndex));
  if (info.offset < 0 || info.size < 0 ||
      static_cast<std::size_t>(info.offset) + static_cast<std::size_t>(info.size) > buffer.capacity())
    throw std::out_of_range("MediaMuxer.writeSampleData: range outside the buffer");
  if (info.size == 0) return;
  AVStream* stream = impl_->context->streams[trackIndex];
  AVPacket* packet = impl_->packet;
  // The muxer copies what it keeps; the packet only lends the caller's bytes for this call.
  check(av_new_packet(packet, info.size), "MediaMuxer.writeSampleData");
  std::copy_n(buffer.address() + info.offset, info.size, packet->data);
  packet->stream_index = trackIndex;
  packet->pts = av_rescale_q(info.presentationTimeUs, kMicroseconds, stream->time_base);
  if (impl_->lastDts != AV_NOPTS_VALUE && packet->pts <= impl_->lastDts) packet->pts = impl_->lastDts + 1;
  packet->dts = packet->pts;
  impl_->lastDts = packet->dts;
  if (info.flags & MediaCodec::BUFFER_FLAG_KEY_FRAME) packet->flags |= AV_PKT_FLAG_KEY;
  const int rc = av_write_frame(impl_->context, packet);
  av_packet_unref(packet);
  check(rc, "MediaMuxer.writeSampleData");
}

void MediaMuxer::stop() {
  if (impl_->state != Impl::State::Started) throw std::logic_error("MediaMuxer.stop while not started");
  impl_->state = Impl::State::Stopped;
  check(av_write_trailer(impl_->context), "MediaMuxer.stop");
  check(avio_closep(&impl_->context->pb), "MediaMuxer.stop");
}

void MediaMuxer::release() {
  impl_->free();
  impl_->state = Impl::State::Released;
}
