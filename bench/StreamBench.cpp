// The camera stream's speed:
//   BM_DecodeConvert_2560x720: H.264 decode and conversion to RGBA into an app sink, as the
//     receiver's branch does it, for 60 pictures of the stereo camera's side-by-side size.
//   BM_StreamLatency_1280x720: a sender (30 fps, x264 zerolatency) in one network namespace and
//     the receiver in another, the main loop paced at 60 Hz: the time from the sender handing a
//     numbered picture to its encoder to the main thread showing that picture (p50, p99), and how
//     many decoded pictures the hand-off coalesced away. Needs root (it makes the namespaces).
#include <benchmark/benchmark.h>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "stream/LocalAddress.h"
#include "stream/SignalingClient.h"
#include "stream/ZEDStreamReceiver.h"
#include "stream/webrtc/GstSupport.h"
#include "tests/support/NetnsPair.h"
#include "tests/support/SignalingRelay.h"

using namespace ZEDStreaming;

namespace {

std::vector<GstBuffer*> encodedPictures(int width, int height, int count) {
  const std::string description = "videotestsrc pattern=ball num-buffers=" + std::to_string(count) +
                                  " ! video/x-raw,width=" + std::to_string(width) + ",height=" + std::to_string(height) +
                                  ",framerate=30/1 ! x264enc tune=zerolatency speed-preset=ultrafast ! "
                                  "video/x-h264,stream-format=byte-stream,alignment=au ! appsink name=sink sync=false";
  GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  std::vector<GstBuffer*> buffers;
  while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink))) {
    buffers.push_back(gst_buffer_ref(gst_sample_get_buffer(sample)));
    gst_sample_unref(sample);
  }
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(sink);
  gst_object_unref(pipeline);
  return buffers;
}

void BM_DecodeConvert_2560x720(benchmark::State& state) {
  GstSupport::EnsureInitialised();
  constexpr int kWidth = 2560, kHeight = 720, kCount = 60;
  const std::vector<GstBuffer*> pictures = encodedPictures(kWidth, kHeight, kCount);
  for (auto _ : state) {
    GstElement* pipeline = gst_parse_launch(
        "appsrc name=src format=time caps=video/x-h264,stream-format=byte-stream,alignment=au ! h264parse ! "
        "avdec_h264 ! videoconvert ! video/x-raw,format=RGBA ! appsink name=sink sync=false",
        nullptr);
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    for (GstBuffer* b : pictures) gst_app_src_push_buffer(GST_APP_SRC(src), gst_buffer_ref(b));
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    int frames = 0;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
    while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink))) {
      GstMapInfo map;
      GstBuffer* buffer = gst_sample_get_buffer(sample);
      if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        std::memcpy(rgba.data(), map.data, std::min(map.size, rgba.size()));  // the copy the receiver makes
        gst_buffer_unmap(buffer, &map);
      }
      gst_sample_unref(sample);
      ++frames;
    }
    benchmark::DoNotOptimize(rgba.data());
    if (frames != kCount) state.SkipWithError("not every picture was decoded");
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(src);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
  }
  for (GstBuffer* b : pictures) gst_buffer_unref(b);
  state.SetItemsProcessed(state.iterations() * kCount);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations() * kCount), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeConvert_2560x720)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

double monotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The number the sender drew into the top rows: 24 blocks of 16 x 16, most significant first.
std::uint32_t stampOf(const VideoFrame& frame) {
  std::uint32_t number = 0;
  for (int bit = 0; bit < 24; ++bit) {
    const std::uint8_t* p = frame.pixel(bit * 16 + 8, 8);
    number = (number << 1) | ((p[0] + p[1] + p[2]) / 3 > 128 ? 1u : 0u);
  }
  return number;
}

void BM_StreamLatency_1280x720(benchmark::State& state) {
  testing_support::NetnsPair ns;
  if (!ns.ok() || !ns.enterB()) {
    state.SkipWithError(("needs its own network namespaces: " + ns.error()).c_str());
    return;
  }
  for (auto _ : state) {
    engine::Log::setConsoleLevel(engine::LogType::Error);
    LocalAddress::SetLookup({});
    testing_support::SignalingRelay relay;
    relay.start(testing_support::NetnsPair::kAddressB, 0);
    const std::string url = "http://" + std::string(testing_support::NetnsPair::kAddressB) + ":" + std::to_string(relay.port());
    const std::string stampLog = "/tmp/hc-stream-bench-" + std::to_string(::getpid()) + ".log";

    std::map<std::uint32_t, double> sentAt;
    std::ifstream stamps;
    std::vector<double> latencies;
    bool measuring = false;
    auto engine = std::make_unique<engine::Engine>();
    auto& object = engine->scene().create("Stream");
    auto& client = object.addComponent<SignalingClient>();
    auto& receiver = object.addComponent<ZEDStreamReceiver>();
    receiver.signalingClient = &client;
    receiver.OnVideoStarted.addListener([&](const VideoTexture& frame) {
      const double now = monotonicSeconds();
      if (!measuring) return;
      if (!stamps.is_open()) stamps.open(stampLog);
      std::uint32_t n = 0;
      long long ns_ = 0;
      stamps.clear();
      while (stamps >> n >> ns_) sentAt[n] = static_cast<double>(ns_) * 1e-9;
      const auto it = sentAt.find(stampOf(*frame));
      if (it != sentAt.end()) latencies.push_back((now - it->second) * 1000.0);
    });
    const pid_t sender = ns.spawnInA({HC_STREAM_SENDER, "--relay", url, "--id", "zed-relay", "--width", "1280", "--height",
                                      "720", "--fps", "30", "--stamp-log", stampLog});
    receiver.Connect(url, "zed-relay");

    // A main loop paced at 60 Hz.
    const auto frame = std::chrono::microseconds(16667);
    auto next = std::chrono::steady_clock::now();
    auto runFor = [&](double seconds, const std::function<bool()>& until) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
      while (std::chrono::steady_clock::now() < end && !(until && until())) {
        engine->step(1.0 / 60.0);
        next += frame;
        std::this_thread::sleep_until(next);
      }
    };
    runFor(60, [&] { return receiver.State() == ReceiverState::Streaming && receiver.CurrentTexture(); });
    if (receiver.State() != ReceiverState::Streaming) state.SkipWithError("the stream did not start");
    runFor(2, nullptr);  // the jitter buffer and the decoder settle
    const auto before = receiver.Counters();
    measuring = true;
    runFor(10, nullptr);
    const auto after = receiver.Counters();

    std::sort(latencies.begin(), latencies.end());
    auto percentile = [&](double p) {
      return latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(p * latencies.size()))];
    };
    state.counters["p50_ms"] = percentile(0.50);
    state.counters["p99_ms"] = percentile(0.99);
    state.counters["samples"] = static_cast<double>(latencies.size());
    state.counters["decoded"] = static_cast<double>(after.framesDecoded - before.framesDecoded);
    state.counters["shown"] = static_cast<double>(after.framesShown - before.framesShown);
    state.counters["coalesced"] = static_cast<double>((after.framesDecoded - before.framesDecoded) -
                                                      (after.framesShown - before.framesShown));
    receiver.Disconnect();
    runFor(0.2, nullptr);
    testing_support::NetnsPair::stop(sender);
    engine.reset();
    relay.stop();
    std::remove(stampLog.c_str());
  }
  ns.leave();
}
BENCHMARK(BM_StreamLatency_1280x720)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
