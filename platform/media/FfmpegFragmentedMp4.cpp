// The recording video's driver: libx264 into a fragmented MP4 through libavformat.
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

#include "platform/media/FfmpegError.h"
#include "platform/media/MediaModuleParts.h"

namespace {

// Each write converts one RGBA picture to 4:2:0, encodes it and passes on the packets that are
// ready; finish empties the encoder and writes the trailer. A picture's number is its timestamp,
// so pictures are evenly spaced in the file whatever time passes between the writes.
class FfmpegFragmentedMp4 final : public FragmentedMp4Driver {
 public:
  FfmpegFragmentedMp4(const std::string& path, int width, int height, int fps, int encoderThreads);
  ~FfmpegFragmentedMp4() override;

  void write(const std::uint8_t* rgba) override;
  void finish() override;
  // Pictures the encoder still holds back are counted too, before they reach the file.
  std::int64_t framesWritten() const override { return nextPts_; }

 private:
  // What a constructor that throws half way leaves behind is freed here as well.
  struct Libraries {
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

    // A member's destructor runs even when the outer constructor throws, while the outer
    // destructor does not. FFmpeg's free calls accept null, so a partly filled set can be
    // released. The file is closed first because avformat_free_context leaves `pb` open.
    ~Libraries() {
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

  void drain(bool flushing);

  Libraries m_;
  std::int64_t nextPts_ = 0;
};

FfmpegFragmentedMp4::FfmpegFragmentedMp4(const std::string& path, int width, int height, int fps, int encoderThreads) {
  // The sizes must be even because 4:2:0 keeps one chroma sample for each block of 2 by 2 pixels.
  if (path.empty() || width <= 0 || height <= 0 || fps <= 0 || width % 2 != 0 || height % 2 != 0)
    throw std::runtime_error("FragmentedMp4Writer: no path, or a size or rate the encoder cannot take");
  // FFmpeg's libraries print their notes (the encoder's settings at every open) on standard error
  // unless told otherwise; as OpenCV's writer did, only warnings and errors stay.
  static std::once_flag quiet;
  // The level is global to the process; one that is already quieter stays as it is.
  std::call_once(quiet, [] {
    if (av_log_get_level() > AV_LOG_WARNING) av_log_set_level(AV_LOG_WARNING);
  });
  Libraries& m = m_;
  m.width = width;
  m.height = height;
  const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
  if (!encoder) throw std::runtime_error("FragmentedMp4Writer: no H.264 encoder (libx264)");
  checkFfmpeg(avformat_alloc_output_context2(&m.format, nullptr, "mp4", path.c_str()), "FragmentedMp4Writer");
  // Every packet reaches the file as soon as the muxer hands it over, so a fragment is on the
  // storage (in the system's cache, which outlives the process) the moment it is closed.
  m.format->flags |= AVFMT_FLAG_FLUSH_PACKETS;

  m.codec = avcodec_alloc_context3(encoder);
  if (!m.codec) throw std::runtime_error("FragmentedMp4Writer: out of memory");
  m.codec->width = width;
  m.codec->height = height;
  m.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick is one frame: at 30 frames per second, pts 45 lies at 1.5 seconds.
  m.codec->time_base = AVRational{1, fps};
  m.codec->framerate = AVRational{fps, 1};
  // Fragments begin at key frames, so this also bounds how much video one fragment holds: 15
  // frames at a rate of 30. A rate of 1 would give 0 and is raised to 1.
  m.codec->gop_size = fps / 2 > 0 ? fps / 2 : 1;
  m.codec->thread_count = encoderThreads;
  // MP4 keeps the parameter sets in its header instead of in the stream. The flag has to be set
  // before the encoder is opened.
  if (m.format->oformat->flags & AVFMT_GLOBALHEADER) m.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(m.codec->priv_data, "crf", "23", 0);
  // Lookahead delays the packets by this many frames: 10 at a rate of 30, and at least 1 at very
  // low rates.
  av_opt_set_int(m.codec->priv_data, "rc-lookahead", fps / 3 > 0 ? fps / 3 : 1, 0);
  // Only the encoder's errors reach the log: its statistics at every finish are no news.
  av_opt_set(m.codec->priv_data, "x264-params", "log=0", 0);
  checkFfmpeg(avcodec_open2(m.codec, encoder, nullptr), "FragmentedMp4Writer: cannot open the encoder");

  m.stream = avformat_new_stream(m.format, nullptr);
  if (!m.stream) throw std::runtime_error("FragmentedMp4Writer: out of memory");
  m.stream->time_base = m.codec->time_base;
  m.stream->avg_frame_rate = m.codec->framerate;
  // Copied only after the encoder is open, because its parameter sets do not exist earlier.
  checkFfmpeg(avcodec_parameters_from_context(m.stream->codecpar, m.codec), "FragmentedMp4Writer");

  m.frame = av_frame_alloc();
  m.packet = av_packet_alloc();
  if (!m.frame || !m.packet) throw std::runtime_error("FragmentedMp4Writer: out of memory");
  m.frame->format = AV_PIX_FMT_YUV420P;
  m.frame->width = width;
  m.frame->height = height;
  // Allocates by the format and size set just above.
  checkFfmpeg(av_frame_get_buffer(m.frame, 0), "FragmentedMp4Writer");
  m.scaler = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                            nullptr, nullptr);
  if (!m.scaler) throw std::runtime_error("FragmentedMp4Writer: no colour converter");

  checkFfmpeg(avio_open(&m.format->pb, path.c_str(), AVIO_FLAG_WRITE), "FragmentedMp4Writer: cannot create the file");
  AVDictionary* options = nullptr;
  // The header is written at once without samples, and a new fragment starts at each key frame.
  // What has been written therefore stays playable without a trailer, up to the last complete
  // fragment.
  av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
  const int header = avformat_write_header(m.format, &options);
  // Freed before the result is checked, so that a throw does not leak the options.
  av_dict_free(&options);
  checkFfmpeg(header, "FragmentedMp4Writer: cannot write the file's header");
  // From here on finish has a file to complete; before this point a trailer must not be written.
  m.headerWritten = true;
}

FfmpegFragmentedMp4::~FfmpegFragmentedMp4() {
  try {
    finish();
  } catch (const std::exception&) {
    // The file keeps every fragment written so far; the destructor has no one to report to.
  }
}

void FfmpegFragmentedMp4::write(const std::uint8_t* rgba) {
  Libraries& m = m_;
  if (m.finished) throw std::runtime_error("FragmentedMp4Writer: the file is finished");
  // The encoder may still refer to the previous picture's buffer; in that case the frame gets a
  // new one instead of overwriting it.
  checkFfmpeg(av_frame_make_writable(m.frame), "FragmentedMp4Writer");
  const std::uint8_t* source[1] = {rgba};
  // The input rows are packed, four bytes per pixel: a width of 1280 gives a stride of 5120.
  const int strides[1] = {m.width * 4};
  sws_scale(m.scaler, source, strides, 0, m.height, m.frame->data, m.frame->linesize);
  m.frame->pts = nextPts_++;
  checkFfmpeg(avcodec_send_frame(m.codec, m.frame), "FragmentedMp4Writer: encoder");
  drain(false);
}

// Takes packets until the encoder asks for more input or, when flushing, reports its end. One
// picture may yield no packet or several. An end reported outside flushing is treated as an error.
void FfmpegFragmentedMp4::drain(bool flushing) {
  Libraries& m = m_;
  while (true) {
    const int got = avcodec_receive_packet(m.codec, m.packet);
    if (got == AVERROR(EAGAIN) || (flushing && got == AVERROR_EOF)) return;
    checkFfmpeg(got, "FragmentedMp4Writer: encoder");
    // avformat_write_header may have replaced the stream's time base, so the times are converted
    // from the encoder's ticks to whatever the stream uses now.
    av_packet_rescale_ts(m.packet, m.codec->time_base, m.stream->time_base);
    m.packet->stream_index = m.stream->index;
    const int written = av_write_frame(m.format, m.packet);
    // av_write_frame leaves the packet with the caller; it is released before the check so that a
    // failed write does not keep it.
    av_packet_unref(m.packet);
    checkFfmpeg(written, "FragmentedMp4Writer: cannot write the file");
  }
}

void FfmpegFragmentedMp4::finish() {
  Libraries& m = m_;
  if (m.finished) return;
  // Set before the work starts, so that after a failure neither a second call nor the destructor
  // tries again.
  m.finished = true;
  if (!m.headerWritten) return;
  // A null frame tells the encoder that no more pictures follow, which makes it give out those it
  // holds.
  checkFfmpeg(avcodec_send_frame(m.codec, nullptr), "FragmentedMp4Writer: encoder");
  drain(true);
  checkFfmpeg(av_write_trailer(m.format), "FragmentedMp4Writer: cannot finish the file");
  // This also sets `pb` to null, so ~Libraries does not close the file a second time.
  checkFfmpeg(avio_closep(&m.format->pb), "FragmentedMp4Writer: cannot close the file");
}

}  // namespace

std::unique_ptr<FragmentedMp4Driver> openFfmpegFragmentedMp4(const std::string& path, int width, int height, int fps,
                                                             int encoderThreads) {
  return std::make_unique<FfmpegFragmentedMp4>(path, width, height, fps, encoderThreads);
}
