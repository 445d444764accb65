/*
 * Encodes RGBA frames to H.264 with FFmpeg and stores them as a fragmented MP4 that stays playable
 * up to its last closed fragment. The constructor builds the whole chain and writes the header;
 * each write converts one picture, gives it to the encoder and lets drain move the packets that
 * are ready into the muxer. finish empties the encoder the same way and closes the file; the
 * destructor calls it too, which does nothing the second time. FFmpeg failures surface as
 * std::runtime_error, and Impl frees what had been set up.
 */
#include "tracking/FragmentedMp4Writer.h"

#include <mutex>
#include <stdexcept>

extern "C" {
#include <libavutil/log.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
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

}  // namespace

struct FragmentedMp4Writer::Impl {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  int width = 0;
  int height = 0;
  bool headerWritten = false;
  bool finished = false;

  // Also runs when the constructor throws halfway, so members may still be null; the FFmpeg free
  // calls accept that. The file is closed here because avformat_free_context does not close pb.
  ~Impl() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
};

FragmentedMp4Writer::FragmentedMp4Writer(const std::string& path, int width, int height, int fps, int encoderThreads)
    : impl_(std::make_unique<Impl>()) {
  // YUV420P stores colour at half size in both directions, hence the even sides: 2048 x 768 has
  // colour planes of 1024 x 384.
  if (path.empty() || width <= 0 || height <= 0 || fps <= 0 || width % 2 != 0 || height % 2 != 0)
    throw std::runtime_error("FragmentedMp4Writer: no path, or a size or rate the encoder cannot take");
  // FFmpeg's libraries print their notes (the encoder's settings at every open) on standard error
  // unless told otherwise; as OpenCV's writer did, only warnings and errors stay.
  static std::once_flag quiet;
  std::call_once(quiet, [] {
    if (av_log_get_level() > AV_LOG_WARNING) av_log_set_level(AV_LOG_WARNING);
  });
  Impl& m = *impl_;
  m.width = width;
  m.height = height;
  const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
  if (!encoder) throw std::runtime_error("FragmentedMp4Writer: no H.264 encoder (libx264)");
  check(avformat_alloc_output_context2(&m.format, nullptr, "mp4", path.c_str()), "FragmentedMp4Writer");
  // Every packet reaches the file as soon as the muxer hands it over, so a fragment is on the
  // storage (in the system's cache, which outlives the process) the moment it is closed.
  m.format->flags |= AVFMT_FLAG_FLUSH_PACKETS;

  m.codec = avcodec_alloc_context3(encoder);
  if (!m.codec) throw std::runtime_error("FragmentedMp4Writer: out of memory");
  m.codec->width = width;
  m.codec->height = height;
  m.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  m.codec->time_base = AVRational{1, fps};
  m.codec->framerate = AVRational{fps, 1};
  // A keyframe at least every half second, and with it a new fragment: 15 frames at 30 fps. At 1
  // fps the division gives 0, so 1 is used.
  m.codec->gop_size = fps / 2 > 0 ? fps / 2 : 1;
  m.codec->thread_count = encoderThreads;
  // Must be set before avcodec_open2: the encoder then puts its parameter sets in extradata, from
  // where they are copied to the stream below.
  if (m.format->oformat->flags & AVFMT_GLOBALHEADER) m.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(m.codec->priv_data, "crf", "23", 0);
  av_opt_set_int(m.codec->priv_data, "rc-lookahead", fps / 3 > 0 ? fps / 3 : 1, 0);
  // Only the encoder's errors reach the log: its statistics at every finish are no news.
  av_opt_set(m.codec->priv_data, "x264-params", "log=0", 0);
  check(avcodec_open2(m.codec, encoder, nullptr), "FragmentedMp4Writer: cannot open the encoder");

  m.stream = avformat_new_stream(m.format, nullptr);
  if (!m.stream) throw std::runtime_error("FragmentedMp4Writer: out of memory");
  m.stream->time_base = m.codec->time_base;
  m.stream->avg_frame_rate = m.codec->framerate;
  check(avcodec_parameters_from_context(m.stream->codecpar, m.codec), "FragmentedMp4Writer");

  m.frame = av_frame_alloc();
  m.packet = av_packet_alloc();
  if (!m.frame || !m.packet) throw std::runtime_error("FragmentedMp4Writer: out of memory");
  m.frame->format = AV_PIX_FMT_YUV420P;
  m.frame->width = width;
  m.frame->height = height;
  check(av_frame_get_buffer(m.frame, 0), "FragmentedMp4Writer");
  m.scaler = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                            nullptr, nullptr);
  if (!m.scaler) throw std::runtime_error("FragmentedMp4Writer: no colour converter");

  check(avio_open(&m.format->pb, path.c_str(), AVIO_FLAG_WRITE), "FragmentedMp4Writer: cannot create the file");
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
  const int header = avformat_write_header(m.format, &options);
  av_dict_free(&options);
  check(header, "FragmentedMp4Writer: cannot write the file's header");
  m.headerWritten = true;
}

FragmentedMp4Writer::~FragmentedMp4Writer() {
  try {
    finish();
  } catch (const std::exception&) {
    // The file keeps every fragment written so far; the destructor has no one to report to.
  }
}

void FragmentedMp4Writer::write(const std::uint8_t* rgba) {
  Impl& m = *impl_;
  if (m.finished) throw std::runtime_error("FragmentedMp4Writer: the file is finished");
  // The encoder may still hold the buffer of the previous frame; this gives the frame a buffer of
  // its own before it is overwritten.
  check(av_frame_make_writable(m.frame), "FragmentedMp4Writer");
  const std::uint8_t* source[1] = {rgba};
  const int strides[1] = {m.width * 4};
  sws_scale(m.scaler, source, strides, 0, m.height, m.frame->data, m.frame->linesize);
  // Time is counted in frames, not by a clock: at 30 fps the picture with pts 45 is shown at 1.5
  // s, whenever write was called.
  m.frame->pts = nextPts_++;
  check(avcodec_send_frame(m.codec, m.frame), "FragmentedMp4Writer: encoder");
  drain(false);
}

void FragmentedMp4Writer::drain(bool flushing) {
  Impl& m = *impl_;
  while (true) {
    const int got = avcodec_receive_packet(m.codec, m.packet);
    // EAGAIN only means that the encoder wants more input, which is normal while its lookahead
    // fills. End of stream is expected only after the null frame from finish.
    if (got == AVERROR(EAGAIN) || (flushing && got == AVERROR_EOF)) return;
    check(got, "FragmentedMp4Writer: encoder");
    // Writing the header may have changed the stream's time base, so timestamps counted in 1/fps
    // are converted.
    av_packet_rescale_ts(m.packet, m.codec->time_base, m.stream->time_base);
    m.packet->stream_index = m.stream->index;
    const int written = av_write_frame(m.format, m.packet);
    // av_write_frame leaves the packet with the caller, so it is released before a failed write
    // throws.
    av_packet_unref(m.packet);
    check(written, "FragmentedMp4Writer: cannot write the file");
  }
}

void FragmentedMp4Writer::finish() {
  Impl& m = *impl_;
  if (m.finished) return;
  // Set before the steps that can throw, so a finish that failed is not tried again by the
  // destructor.
  m.finished = true;
  if (!m.headerWritten) return;
  check(avcodec_send_frame(m.codec, nullptr), "FragmentedMp4Writer: encoder");
  drain(true);
  check(av_write_trailer(m.format), "FragmentedMp4Writer: cannot finish the file");
  check(avio_closep(&m.format->pb), "FragmentedMp4Writer: cannot close the file");
}
