// The camera stream's speed:
//   BM_DecodeConvert_2560x720: H.264 decode and conversion to RGBA into an app sink, as the
//     receiver's branch does it, for 60 pictures of the stereo camera's side-by-side size.
//   BM_StreamLatency_1280x720: a sender (30 fps, x264 zerolatency) in one network namespace and
//     the application's own scene in another, run by the application's own 60 Hz loop, connected
//     from its console: side by side, the time from the sender handing a numbered picture to its
//     encoder to that picture leaving the decoder, and to it being in the stream panel's image on
//     the main thread (p50, p99, max); the pictures decoded, shown, and replaced by a newer one
//     before the main thread showed them; and what a `snapshot` costs the main thread (one a
//     second). Three rounds, each with a new sender, so that the pictures meet the main loop's
//     frames at another phase. Needs root (it makes the namespaces).
#include <benchmark/benchmark.h>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <vector>

#include "app/AppOptions.h"
#include "app/SceneAssembly.h"
#include "bench/support/AppFolders.h"
#include "bench/support/SceneConsole.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/RealTimeRunner.h"
#include "stream/LocalAddress.h"
#include "stream/SignalingClient.h"
#include "stream/ZEDStreamReceiver.h"
#include "stream/ZEDStreamReceiverUI.h"
#include "stream/webrtc/GstSupport.h"
#include "tests/support/EachFrame.h"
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

struct Percentiles {
  double p50 = 0, p99 = 0, max = 0;
};
Percentiles percentiles(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  auto at = [&](double p) { return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))]; };
  return {at(0.50), at(0.99), values.back()};
}

// One round: a fresh sender (so a fresh phase between its pictures and the main loop's frames),
// the app's scene streaming it, `seconds` measured after the stream settled.
struct Round {
  std::vector<double> decoded, shown;  // ms from the sender's stamp
  std::vector<double> snapshotMs;      // main-thread time of each snapshot command
  std::uint64_t framesDecoded = 0, framesShown = 0;
  int notInImage = 0;
  bool streamed = false;
};

Round runRound(testing_support::NetnsPair& ns, const std::filesystem::path& dir, double seconds) {
  Round round;
  testing_support::SignalingRelay relay;
  relay.start(testing_support::NetnsPair::kAddressB, 0);
  const std::string port = std::to_string(relay.port());
  const std::string url = "http://" + std::string(testing_support::NetnsPair::kAddressB) + ":" + port;
  const std::string stampLog = (dir / "stamps.log").string();
  std::filesystem::remove(stampLog);

  struct Shown {
    std::uint32_t stamp;
    double decodedAt, shownAt;
  };
  std::vector<Shown> samples;
  samples.reserve(static_cast<std::size_t>(seconds * 40) + 64);
  {
    engine::Engine engine;
    engine.time().targetFrameRate = 60;
    AppOptions options;  // the folders are the benchmark's, set on the paths
    options.readStdin = false;
    SceneAssembly::build(engine.scene(), options);
    bench_support::SceneConsole command(engine.scene(), "stream bench");
    auto* ui = engine.scene().findComponent<ZEDStreamReceiverUI>();
    if (!command || !ui || !ui->streamReceiver || !ui->videoDisplay) return round;
    ZEDStreamReceiver& receiver = *ui->streamReceiver;
    StreamImage& image = *ui->videoDisplay;

    bool measuring = false;
    receiver.OnVideoStarted.addListener([&](const VideoTexture& frame) {
      const double now = monotonicSeconds();
      if (!measuring) return;
      if (image.texture() != frame) ++round.notInImage;
      if (samples.size() < samples.capacity()) samples.push_back({stampOf(*frame), frame->decodedAtSeconds, now});
    });

    const pid_t sender = ns.spawnInA({HC_STREAM_SENDER, "--relay", url, "--id", "zed-relay", "--width", "1280", "--height",
                                      "720", "--fps", "30", "--stamp-log", stampLog});

    // Phases on the main thread's own frames: wait for the stream, let it settle, measure (with a
    // snapshot every second), stop.
    const double began = monotonicSeconds();
    double streamingSince = -1, measureFrom = -1, nextSnapshot = 0;
    ZEDStreamReceiver::VideoCounters atStart;
    auto& hook = engine.scene().create("StreamBenchClock").addComponent<testing_support::EachFrame>();
    bool connected = false;
    hook.run = [&] {
      const double now = monotonicSeconds();
      if (!connected) {  // once the panel has had its first frame, as a user's press would
        connected = true;
        command("stream connect " + std::string(testing_support::NetnsPair::kAddressB) + " " + port + " zed-relay");
        return;
      }
      if (streamingSince < 0) {
        if (receiver.State() == ReceiverState::Streaming && receiver.CurrentTexture()) streamingSince = now;
        else if (now - began > 60) {
          std::fprintf(stderr, "stream bench: no stream after 60 s: receiver %s, signalling %s\n", toString(receiver.State()),
                       ui->signalingClient ? ui->signalingClient->StatusMessage().c_str() : "(none)");
          engine.requestQuit();
        }
        return;
      }
      if (measureFrom < 0) {
        if (now - streamingSince < 2) return;  // the jitter buffer and the decoder settle
        measureFrom = now;
        nextSnapshot = now + 0.5;
        atStart = receiver.Counters();
        measuring = true;
        return;
      }
      if (now >= nextSnapshot) {
        nextSnapshot += 1.0;
        const double before = monotonicSeconds();
        command("snapshot " + (dir / "snapshot.png").string());
        round.snapshotMs.push_back((monotonicSeconds() - before) * 1000.0);
      }
      if (now - measureFrom >= seconds) {
        measuring = false;
        const auto& atEnd = receiver.Counters();
        round.framesDecoded = atEnd.framesDecoded - atStart.framesDecoded;
        round.framesShown = atEnd.framesShown - atStart.framesShown;
        round.streamed = true;
        engine.requestQuit();
      }
    };
    // The application's own loop: 60 Hz frames in real time, as main() runs them. The snapshots'
    // console lines are not wanted between the tables, up to the last one, which the panel's
    // writer may finish as the scene goes.
    std::cout.setstate(std::ios::failbit);
    engine::RealTimeRunner(engine).run();
    testing_support::NetnsPair::stop(sender);
  }
  std::cout.clear();
  relay.stop();

  std::map<std::uint32_t, double> sentAt;
  std::ifstream stamps(stampLog);
  std::uint32_t n = 0;
  long long ns_ = 0;
  while (stamps >> n >> ns_) sentAt[n] = static_cast<double>(ns_) * 1e-9;
  for (const Shown& s : samples) {
    const auto it = sentAt.find(s.stamp);
    if (it == sentAt.end()) continue;
    round.decoded.push_back((s.decodedAt - it->second) * 1000.0);
    round.shown.push_back((s.shownAt - it->second) * 1000.0);
  }
  return round;
}

void BM_StreamLatency_1280x720(benchmark::State& state) {
  testing_support::NetnsPair ns;
  if (!ns.ok() || !ns.enterB()) {
    state.SkipWithError(("needs its own network namespaces: " + ns.error()).c_str());
    return;
  }
  engine::Log::setConsoleLevel(engine::LogType::Error);
  LocalAddress::SetLookup({});
  const bench_support::AppFolders folders("hc-stream-bench");
  constexpr int kRounds = 3;
  constexpr double kSeconds = 10;
  for (auto _ : state) {
    std::vector<double> decoded, shown, snapshots;
    std::uint64_t framesDecoded = 0, framesShown = 0;
    int notInImage = 0;
    std::printf("\nstream latency, 1280x720 at 30 fps, the app's scene at 60 Hz (%d rounds of %.0f s, each a new sender)\n",
                kRounds, kSeconds);
    std::printf("| round | stamp to decoded p50 / p99 | stamp to the panel's image p50 / p99 / max | decoded | shown | replaced | snapshot on the main thread p50 / max |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (int r = 1; r <= kRounds; ++r) {
      const Round round = runRound(ns, folders.root(), kSeconds);
      if (!round.streamed) {
        state.SkipWithError("the stream did not start");
        break;
      }
      const Percentiles d = percentiles(round.decoded), s = percentiles(round.shown), snap = percentiles(round.snapshotMs);
      std::printf("| %d | %.1f / %.1f ms | %.1f / %.1f / %.1f ms | %llu | %llu | %llu | %.1f / %.1f ms |\n", r, d.p50, d.p99,
                  s.p50, s.p99, s.max, static_cast<unsigned long long>(round.framesDecoded),
                  static_cast<unsigned long long>(round.framesShown),
                  static_cast<unsigned long long>(round.framesDecoded - round.framesShown), snap.p50, snap.max);
      decoded.insert(decoded.end(), round.decoded.begin(), round.decoded.end());
      shown.insert(shown.end(), round.shown.begin(), round.shown.end());
      snapshots.insert(snapshots.end(), round.snapshotMs.begin(), round.snapshotMs.end());
      framesDecoded += round.framesDecoded;
      framesShown += round.framesShown;
      notInImage += round.notInImage;
    }
    const Percentiles d = percentiles(decoded), s = percentiles(shown), snap = percentiles(snapshots);
    std::printf("| all | %.1f / %.1f ms | %.1f / %.1f / %.1f ms | %llu | %llu | %llu | %.1f / %.1f ms |\n", d.p50, d.p99, s.p50,
                s.p99, s.max, static_cast<unsigned long long>(framesDecoded), static_cast<unsigned long long>(framesShown),
                static_cast<unsigned long long>(framesDecoded - framesShown), snap.p50, snap.max);
    std::printf("hand-off (image minus decoded, p50): %.1f ms; goal: image p50 < 15 ms, p99 < 30 ms, nothing replaced "
                "but within one main-thread frame\n\n",
                s.p50 - d.p50);
    state.counters["decoded_p50_ms"] = d.p50;
    state.counters["decoded_p99_ms"] = d.p99;
    state.counters["shown_p50_ms"] = s.p50;
    state.counters["shown_p99_ms"] = s.p99;
    state.counters["samples"] = static_cast<double>(shown.size());
    state.counters["decoded"] = static_cast<double>(framesDecoded);
    state.counters["shown"] = static_cast<double>(framesShown);
    state.counters["replaced"] = static_cast<double>(framesDecoded - framesShown);
    state.counters["not_in_image"] = notInImage;
    state.counters["snapshot_main_ms_p50"] = snap.p50;
    state.counters["snapshot_main_ms_max"] = snap.max;
  }
  ns.leave();
}
BENCHMARK(BM_StreamLatency_1280x720)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
