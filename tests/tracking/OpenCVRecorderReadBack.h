#pragma once
// Reads a written video back for the writer tests: every frame as a BGR matrix, with the declared
// frame rate and the presentation times. Decodes on the calling thread alone (FFmpeg's libraries,
// one decoder thread), so that threaded tests see only their own threads.
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace testing_support {

struct ReadBackVideo {
  double fps = 0;
  std::vector<cv::Mat> frames;
  std::vector<double> timesMs;
};

// An empty result when the file holds no readable video.
inline ReadBackVideo readBackVideo(const std::string& path) {
  ReadBackVideo out;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return out;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* scaler = nullptr;
  int stream = -1;
  AVRational timeBase{1, 1};
  auto receive = [&] {
    while (avcodec_receive_frame(codec, frame) == 0) {
      cv::Mat bgr(frame->height, frame->width, CV_8UC3);
      scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                    frame->width, frame->height, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
      std::uint8_t* planes[1] = {bgr.data};
      const int strides[1] = {static_cast<int>(bgr.step)};
      sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
      out.frames.push_back(bgr);
      out.timesMs.push_back(frame->best_effort_timestamp == AV_NOPTS_VALUE
                                ? 0.0
                                : 1000.0 * static_cast<double>(frame->best_effort_timestamp) * av_q2d(timeBase));
    }
  };
  if (avformat_find_stream_info(format, nullptr) >= 0 &&
      (stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)) >= 0) {
    AVStream* st = format->streams[stream];
    timeBase = st->time_base;
    out.fps = av_q2d(st->avg_frame_rate);
    const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
    codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, st->codecpar);
    codec->thread_count = 1;
    if (avcodec_open2(codec, decoder, nullptr) >= 0) {
      while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0) receive();
        av_packet_unref(packet);
      }
      avcodec_send_packet(codec, nullptr);
      receive();
    }
  }
  sws_freeContext(scaler);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return out;
}

}  // namespace testing_support
