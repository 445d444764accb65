// The media codec and muxer stand-in, driven the way the media-codec writer drives them, with the
// file read back by FFmpeg's demuxer and decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/MediaCodec.h"
#include "platform/MediaMuxer.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFps = 30;

struct Yuv {
  int y, u, v;
};

// Distinct flat colours, far enough apart to survive the encoder.
Yuv colourOf(int frame) { return {40 + (frame * 37) % 180, 60 + (frame * 53) % 140, 200 - (frame * 29) % 140}; }

// Builds a flat picture with a full-size Y plane, followed by one half-height plane of alternating
// U and V bytes. At 64 by 48 that is 3072 + 1536 = 4608 bytes.
std::vector<std::uint8_t> nv12Picture(const Yuv& c) {
  std::vector<std::uint8_t> p(kWidth * kHeight * 3 / 2);
  std::fill(p.begin(), p.begin() + kWidth * kHeight, static_cast<std::uint8_t>(c.y));
  for (std::size_t i = kWidth * kHeight; i < p.size(); i += 2) {
    p[i] = static_cast<std::uint8_t>(c.u);
    p[i + 1] = static_cast<std::uint8_t>(c.v);
  }
  return p;
}

struct Decoded {
  int width = 0, height = 0;
  double frameRate = 0;
  std::vector<Yuv> frames;  // the centre pixel of every frame
};

// Reads every frame of a video file with FFmpeg; throws when the file holds no video.
Decoded decode(const std::filesystem::path& file) {
  // The pointer must start as null, so that avformat_open_input allocates the context itself. If
  // opening fails, nothing else has been allocated yet and the function can throw at once.
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) throw std::runtime_error("not a media file");
  Decoded out;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // Takes out every picture the decoder has ready and stops at the first non-zero result, which
  // means that it needs more input or has reached its end. It uses the codec by reference, so it
  // may run only after the codec is opened below.
  auto drain = [&] {
    while (avcodec_receive_frame(codec, frame) == 0) {
      const int cx = frame->width / 2, cy = frame->height / 2;
      // 4:2:0 planar or semi-planar output: read U and V accordingly.
      Yuv c{};
      c.y = frame->data[0][cy * frame->linesize[0] + cx];
      if (frame->format == AV_PIX_FMT_NV12) {
        // Chroma has half the resolution both ways. For a 64 by 48 picture the centre is (32, 24),
        // so its U and V are bytes 32 and 33 of chroma row 12; in the planar case below both are
        // at column 16 of their own planes.
        c.u = frame->data[1][(cy / 2) * frame->linesize[1] + (cx / 2) * 2];
        c.v = frame->data[1][(cy / 2) * frame->linesize[1] + (cx / 2) * 2 + 1];
      } else {
        c.u = frame->data[1][(cy / 2) * frame->linesize[1] + cx / 2];
        c.v = frame->data[2][(cy / 2) * frame->linesize[2] + cx / 2];
      }
      out.frames.push_back(c);
    }
  };
  // Any failure from here on passes through the handler below, which frees the FFmpeg objects and
  // throws again. The free functions accept a null codec, so it does not matter how far the setup
  // got.
  try {
    if (avformat_find_stream_info(format, nullptr) < 0) throw std::runtime_error("no stream info");
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) throw std::runtime_error("no video stream");
    AVStream* st = format->streams[stream];
    out.width = st->codecpar->width;
    out.height = st->codecpar->height;
    out.frameRate = av_q2d(st->avg_frame_rate);
    const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
    codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, st->codecpar);
    if (avcodec_open2(codec, decoder, nullptr) < 0) throw std::runtime_error("no decoder");
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == stream) {
        avcodec_send_packet(codec, packet);
        drain();
      }
      av_packet_unref(packet);
    }
    // A null packet tells the decoder that the input is over. Without it, pictures still held back
    // inside the decoder would be missing from the result.
    avcodec_send_packet(codec, nullptr);
    drain();
  } catch (...) {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    throw;
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return out;
}

MediaFormat videoFormat() {
  MediaFormat f = MediaFormat::createVideoFormat("video/avc", kWidth, kHeight);
  f.setInteger("color-format", 21);
  // 64 * 48 * 6 gives 18432 bits a second, which is 0.2 bits per pixel and frame at 30 frames a
  // second.
  f.setInteger("bitrate", kWidth * kHeight * 6);
  f.setInteger("frame-rate", kFps);
  f.setInteger("i-frame-interval", 1);
  return f;
}

// Couples an encoder to a muxer: pictures go in through feed, and drain carries the encoded output
// on to the file. The track and the muxer's start wait for the first drain that sees the format
// change, so no sample can be written before then.
struct Session {
  std::unique_ptr<MediaCodec> codec;
  std::unique_ptr<MediaMuxer> muxer;
  MediaCodec::BufferInfo info;
  int track = -1;
  bool started = false;
  bool endSeen = false;
  std::vector<int> outputFlags;  // flags of every output buffer, in order
  std::vector<int> events;       // -2 for a format change, else the output's flags

  // Fills one input buffer with a whole picture and queues it. A failed ASSERT leaves only this
  // helper; the calling test carries on and is marked as failed.
  void feed(const std::vector<std::uint8_t>& picture, std::int64_t pts, int flags = 0) {
    const int index = codec->dequeueInputBuffer(2000);
    ASSERT_GE(index, 0);
    ByteBuffer* in = codec->getInputBuffer(index);
    ASSERT_NE(in, nullptr);
    in->clear();
    std::copy(picture.begin(), picture.end(), in->address());
    codec->queueInputBuffer(index, 0, static_cast<int>(picture.size()), pts, flags);
  }
  // The end is marked by an input buffer of size 0 that carries only the flag and a time.
  void endStream(std::int64_t pts) {
    const int index = codec->dequeueInputBuffer(2000);
    ASSERT_GE(index, 0);
    codec->queueInputBuffer(index, 0, 0, pts, MediaCodec::BUFFER_FLAG_END_OF_STREAM);
  }
  // Handles output until none is ready, without waiting, since the timeout is 0. Each buffer goes
  // back to the codec after its data and flags have been used.
  void drain() {
    while (true) {
      const int index = codec->dequeueOutputBuffer(info, 0);
      if (index == MediaCodec::INFO_OUTPUT_FORMAT_CHANGED) {
        events.push_back(-2);
        // The track needs the codec's output format, which is asked for once the change is
        // reported. The muxer takes its track before start, and start has to come before the first
        // sample.
        track = muxer->addTrack(codec->getOutputFormat());
        muxer->start();
        started = true;
        continue;
      }
      if (index < 0) return;
      events.push_back(info.flags);
      // Parameter sets are not a picture and an empty end buffer has no data, so neither is
      // written as a sample.
      if (!(info.flags & MediaCodec::BUFFER_FLAG_CODEC_CONFIG) && info.size > 0)
        muxer->writeSampleData(track, *codec->getOutputBuffer(index), info);
      if (info.flags & MediaCodec::BUFFER_FLAG_END_OF_STREAM) endSeen = true;
      codec->releaseOutputBuffer(index, false);
    }
  }
};

// Opens both ends in the order the codec demands, configure and then start. The muxer is only
// created here; drain starts it.
Session openSession(const std::filesystem::path& file) {
  Session s;
  s.codec = MediaCodec::createEncoderByType("video/avc");
  s.codec->configure(videoFormat(), nullptr, nullptr, MediaCodec::CONFIGURE_FLAG_ENCODE);
  s.codec->start();
  s.muxer = std::make_unique<MediaMuxer>(file.string(), MediaMuxer::OutputFormat::MUXER_OUTPUT_MPEG_4);
  return s;
}

}  // namespace

TEST(MediaCodec, EncodedFramesDecodeInOrderWithTheirColours) {
  testing_support::TempDir dir;
  const auto file = dir / "codec.mp4";
  Session s = openSession(file);
  constexpr int kFrames = 40;
  for (int i = 0; i < kFrames; ++i) {
    // Times are in microseconds and computed from the frame index, so rounding does not add up:
    // frame 1 is at 33333 and frame 30 at exactly 1000000.
    s.feed(nv12Picture(colourOf(i)), std::int64_t{i} * 1000000 / kFps);
    s.drain();
  }
  s.endStream(std::int64_t{kFrames} * 1000000 / kFps);
  s.drain();
  ASSERT_TRUE(s.endSeen);
  // The muxer must be stopped before the file is read back; the muxer test below shows that a file
  // left unstopped holds no video.
  s.muxer->stop();
  s.muxer->release();
  s.codec->stop();
  s.codec->release();

  // The platform's order: format change, then the parameter sets, then pictures, then the end.
  ASSERT_GE(s.events.size(), 3u);
  EXPECT_EQ(s.events.front(), -2);
  EXPECT_EQ(s.events[1], MediaCodec::BUFFER_FLAG_CODEC_CONFIG);
  EXPECT_TRUE(s.events[2] & MediaCodec::BUFFER_FLAG_KEY_FRAME);
  EXPECT_EQ(s.events.back(), MediaCodec::BUFFER_FLAG_END_OF_STREAM);

  const Decoded d = decode(file);
  EXPECT_EQ(d.width, kWidth);
  EXPECT_EQ(d.height, kHeight);
  EXPECT_NEAR(d.frameRate, 30.0, 0.01);
  ASSERT_EQ(d.frames.size(), static_cast<std::size_t>(kFrames));
  for (int i = 0; i < kFrames; ++i) {
    const Yuv want = colourOf(i);
    // Neighbouring frames differ by far more than the tolerance of 4, so a lost or swapped picture
    // shows up. Frame 0 is (40, 60, 200) and frame 1 is (77, 113, 171).
    EXPECT_NEAR(d.frames[i].y, want.y, 4) << "frame " << i;
    EXPECT_NEAR(d.frames[i].u, want.u, 4) << "frame " << i;
    EXPECT_NEAR(d.frames[i].v, want.v, 4) << "frame " << i;
  }
}

TEST(MediaCodec, RefusesCallsOutOfOrderAndForeignInput) {
  auto codec = MediaCodec::createEncoderByType("video/avc");
  EXPECT_THROW(codec->dequeueInputBuffer(0), std::logic_error);
  MediaFormat odd = videoFormat();
  odd.setInteger("width", 63);
  EXPECT_THROW(codec->configure(odd, nullptr, nullptr, 1), std::invalid_argument);
  MediaFormat planar = videoFormat();
  planar.setInteger("color-format", 19);
  EXPECT_THROW(codec->configure(planar, nullptr, nullptr, 1), std::invalid_argument);
  EXPECT_THROW(MediaCodec::createEncoderByType("video/hevc"), std::invalid_argument);

  // The refused configurations above leave the codec usable, so a valid one still succeeds on the
  // same object.
  codec->configure(videoFormat(), nullptr, nullptr, 1);
  codec->start();
  EXPECT_EQ(codec->getInputBuffer(0), nullptr) << "a buffer the caller did not dequeue";
  // Index 0 is refused because a caller may only queue a buffer it has dequeued.
  EXPECT_THROW(codec->queueInputBuffer(0, 0, 10, 0, 0), std::invalid_argument);
  const int index = codec->dequeueInputBuffer(0);
  ASSERT_GE(index, 0);
  EXPECT_EQ(codec->getInputBuffer(index)->capacity(), static_cast<std::size_t>(kWidth * kHeight * 3 / 2));
  EXPECT_THROW(codec->queueInputBuffer(index, 0, 100, 0, 0), std::invalid_argument) << "not one picture";
  MediaCodec::BufferInfo info;
  // No picture has been accepted so far, so there is no output, not even a format change.
  EXPECT_EQ(codec->dequeueOutputBuffer(info, 0), MediaCodec::INFO_TRY_AGAIN_LATER);
  EXPECT_THROW(codec->releaseOutputBuffer(0, false), std::invalid_argument);
}

TEST(MediaCodec, InputBuffersRunOutUntilQueuedBack) {
  auto codec = MediaCodec::createEncoderByType("video/avc");
  codec->configure(videoFormat(), nullptr, nullptr, 1);
  codec->start();
  std::vector<int> held;
  // Takes buffers without giving any back until the codec has none left and returns a negative
  // index.
  for (int index; (index = codec->dequeueInputBuffer(1000)) >= 0;) held.push_back(index);
  ASSERT_FALSE(held.empty());
  EXPECT_EQ(codec->dequeueInputBuffer(1000), -1);
  codec->queueInputBuffer(held.back(), 0, 0, 0, 0);
  EXPECT_EQ(codec->dequeueInputBuffer(0), held.back());
  // The buffer queued above was dequeued again, so all the indices in the list are held here, even
  // if there is just one. Queuing this one frees a buffer, yet the end flag closes the input.
  codec->queueInputBuffer(held.front(), 0, 0, 0, MediaCodec::BUFFER_FLAG_END_OF_STREAM);
  EXPECT_EQ(codec->dequeueInputBuffer(0), -1) << "no input after the end of stream";
}

TEST(MediaMuxer, OrderIsEnforcedAndAnUnstoppedMuxerLeavesNoVideo) {
  testing_support::TempDir dir;
  const auto file = dir / "never.mp4";
  {
    // The inner scope destroys the muxer before the file is examined.
    MediaMuxer muxer(file.string(), MediaMuxer::OutputFormat::MUXER_OUTPUT_MPEG_4);
    EXPECT_TRUE(std::filesystem::exists(file)) << "the file exists from the constructor on";
    ByteBuffer b(16);
    MediaCodec::BufferInfo info;
    info.size = 4;
    EXPECT_THROW(muxer.writeSampleData(0, b, info), std::logic_error);
    EXPECT_THROW(muxer.stop(), std::logic_error);
    EXPECT_THROW(muxer.start(), std::logic_error) << "no track yet";
    muxer.release();
  }
  EXPECT_THROW(decode(file), std::runtime_error);
  // A file that cannot be created and a format that is not accepted are told apart by their
  // exception types.
  EXPECT_THROW(MediaMuxer((dir / "no/such/folder/x.mp4").string(), 0), std::runtime_error);
  EXPECT_THROW(MediaMuxer((dir / "x.webm").string(), 1), std::invalid_argument);
}
