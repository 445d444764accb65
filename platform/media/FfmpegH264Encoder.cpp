// The platform codec's encoder: libx264 (or another H.264 encoder of libavcodec), fed semi-planar
// pictures and turned to the layout the encoder wants where it differs.
#include <cstring>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "platform/media/FfmpegError.h"
#include "platform/media/MediaModuleParts.h"

namespace {

// An encoder that can be opened repeatedly: open drops the previous session and returns the
// parameter sets, encode copies in one NV12 picture and appends finished packets to the caller's
// queue, and flush ends the stream. Both encode and flush need a successful open first, and after
// a flush no picture is accepted until the next open.
class FfmpegH264Encoder final : public H264EncoderDriver {
 public:
  FfmpegH264Encoder() {
    // The encoder library's own progress chatter is not the application's log.
    if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
    codec_ = avcodec_find_encoder_by_name("libx264");
    if (!codec_) codec_ = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec_) throw std::runtime_error("MediaCodec: no H.264 encoder available");
  }
  ~FfmpegH264Encoder() override { close(); }

  std::vector<std::uint8_t> open(int width, int height, int frameRate, int bitRate, int keyFrameInterval) override {
    close();
    // openEncoder can throw with some of its parts already made; closing releases them, so a
    // failed open leaves nothing half built behind.
    try {
      return openEncoder(width, height, frameRate, bitRate, keyFrameInterval);
    } catch (...) {
      close();
      throw;
    }
  }

  void encode(const std::uint8_t* nv12, std::int64_t pts, std::deque<EncodedPacket>& out) override {
    // The picture goes straight into the encoder's frame when that is NV12, otherwise into the
    // intermediate frame that is converted below.
    AVFrame* target = semiPlanar_ ? semiPlanar_ : picture_;
    // The encoder may keep references to earlier pictures, so a shared buffer is replaced before
    // it is written to.
    checkFfmpeg(av_frame_make_writable(target), "MediaCodec.queueInputBuffer");
    const auto w = static_cast<std::size_t>(width_);
    // Copied row by row because the frame's rows may be padded (`linesize` can exceed the width),
    // while the input rows are packed.
    for (int row = 0; row < height_; ++row)
      std::memcpy(target->data[0] + static_cast<std::ptrdiff_t>(row) * target->linesize[0],
                  nv12 + w * static_cast<std::size_t>(row), w);
    // The interleaved chroma follows the luma directly: at 1280 by 720 it starts at byte 921600
    // and has 360 rows, each again 1280 bytes for 640 pairs.
    const std::uint8_t* chroma = nv12 + w * static_cast<std::size_t>(height_);
    for (int row = 0; row < height_ / 2; ++row)
      std::memcpy(target->data[1] + static_cast<std::ptrdiff_t>(row) * target->linesize[1],
                  chroma + w * static_cast<std::size_t>(row), w);
    if (semiPlanar_) {
      // The converted frame is the one handed to the encoder, so it needs the same check as the
      // copy's target.
      checkFfmpeg(av_frame_make_writable(picture_), "MediaCodec.queueInputBuffer");
      sws_scale(scaler_, semiPlanar_->data, semiPlanar_->linesize, 0, height_, picture_->data, picture_->linesize);
    }
    picture_->pts = pts;
    checkFfmpeg(avcodec_send_frame(context_, picture_), "MediaCodec.queueInputBuffer");
    collect(out);
  }

  // The null frame ends the input; collect then returns true once the encoder has reported its
  // end.
  bool flush(std::deque<EncodedPacket>& out) override {
    checkFfmpeg(avcodec_send_frame(context_, nullptr), "MediaCodec.queueInputBuffer");
    return collect(out);
  }

  // Works on a half-built or already closed encoder as well. The FFmpeg free calls that take a
  // pointer's address reset it to null, but sws_freeContext does not, so `scaler_` is cleared by
  // hand.
  void close() override {
    if (scaler_) sws_freeContext(scaler_);
    scaler_ = nullptr;
    av_frame_free(&semiPlanar_);
    av_frame_free(&picture_);
    av_packet_free(&packet_);
    avcodec_free_context(&context_);
  }

 private:
  std::vector<std::uint8_t> openEncoder(int width, int height, int frameRate, int bitRate, int keyFrameInterval) {
    width_ = width;
    height_ = height;
    context_ = avcodec_alloc_context3(codec_);
    if (!context_) throw std::runtime_error("MediaCodec.configure: out of memory");
    context_->width = width;
    context_->height = height;
    context_->time_base = AVRational{1, 1000000};  // presentation times are in microseconds
    context_->framerate = AVRational{frameRate, 1};
    context_->bit_rate = bitRate;
    // The interval counts seconds: 2 at 30 frames per second gives a key frame every 60 frames.
    // Zero or less makes every frame a key frame.
    context_->gop_size = keyFrameInterval <= 0 ? 1 : keyFrameInterval * frameRate;
    context_->max_b_frames = 0;  // presentation order is decoding order, as the muxer assumes
    context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // parameter sets out of band, as "csd-0"

    AVPixelFormat wanted = AV_PIX_FMT_NONE;
    // NV12 wins wherever it stands in the list, since it needs no conversion. Planar 4:2:0 is
    // taken only while nothing else is chosen, and without either of them the encoder's first
    // layout is used.
    for (const AVPixelFormat* f = codec_->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f) {
      if (*f == AV_PIX_FMT_NV12) wanted = AV_PIX_FMT_NV12;
      if (wanted == AV_PIX_FMT_NONE && *f == AV_PIX_FMT_YUV420P) wanted = AV_PIX_FMT_YUV420P;
    }
    if (wanted == AV_PIX_FMT_NONE) wanted = codec_->pix_fmts ? codec_->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    context_->pix_fmt = wanted;
    av_opt_set(context_->priv_data, "preset", "veryfast", 0);
    checkFfmpeg(avcodec_open2(context_, codec_, nullptr), "MediaCodec.configure");
    // avcodec_open2 fills `extradata` because of the global header flag. It is copied because it
    // belongs to the context and goes away with it.
    std::vector<std::uint8_t> parameterSets;
    if (context_->extradata && context_->extradata_size > 0)
      parameterSets.assign(context_->extradata, context_->extradata + context_->extradata_size);

    picture_ = allocFrame(wanted);
    if (wanted != AV_PIX_FMT_NV12) {
      semiPlanar_ = allocFrame(AV_PIX_FMT_NV12);
      // Both sides have the same size, so only the pixel layout is converted.
      scaler_ = sws_getContext(width, height, AV_PIX_FMT_NV12, width, height, wanted, SWS_POINT, nullptr, nullptr, nullptr);
      if (!scaler_) throw std::runtime_error("MediaCodec.configure: no conversion to the encoder's layout");
    }
    packet_ = av_packet_alloc();
    if (!packet_) throw std::runtime_error("MediaCodec.configure: out of memory");
    return parameterSets;
  }

  AVFrame* allocFrame(AVPixelFormat pixelFormat) const {
    AVFrame* frame = av_frame_alloc();
    if (!frame) throw std::runtime_error("MediaCodec: out of memory");
    frame->format = pixelFormat;
    frame->width = width_;
    frame->height = height_;
    // No member owns the frame yet, so close could not free it; it has to be freed here before
    // checkFfmpeg throws for the negative code.
    if (int rc = av_frame_get_buffer(frame, 0); rc < 0) {
      av_frame_free(&frame);
      checkFfmpeg(rc, "MediaCodec: picture buffer");
    }
    return frame;
  }

  // True once the encoder has given out everything it will.
  bool collect(std::deque<EncodedPacket>& out) {
    while (true) {
      const int rc = avcodec_receive_packet(context_, packet_);
      // The encoder wants another picture first; this is the ordinary end of an encode call, not
      // an error.
      if (rc == AVERROR(EAGAIN)) return false;
      if (rc == AVERROR_EOF) return true;
      checkFfmpeg(rc, "MediaCodec: encoding");
      EncodedPacket packet;
      // The bytes are copied because `packet_` is reused and its buffer is given back below.
      packet.bytes.assign(packet_->data, packet_->data + packet_->size);
      packet.pts = packet_->pts;
      packet.keyFrame = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
      out.push_back(std::move(packet));
      av_packet_unref(packet_);
    }
  }

  const AVCodec* codec_ = nullptr;
  AVCodecContext* context_ = nullptr;
  AVFrame* picture_ = nullptr;     // what the encoder takes
  AVFrame* semiPlanar_ = nullptr;  // the caller's picture, when the encoder wants another layout
  SwsContext* scaler_ = nullptr;
  AVPacket* packet_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace

std::unique_ptr<H264EncoderDriver> makeFfmpegH264Encoder() { return std::make_unique<FfmpegH264Encoder>(); }
