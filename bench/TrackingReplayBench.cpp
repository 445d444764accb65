// Reading tracking files back:
//   BM_ReplayParse     a tracking file of about 100 MB written by the record encoder (Body with 24
//                      joints and both hands at 26), split into objects and read into records;
//                      bytes per second. Goal: at least 100 MB/s on one core.
//   BM_PlaybackStep    one rendered frame of the preview rig playing one such record (conversion
//                      of every pose text and posing of every marker). Goal: under 50 us.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <fmt/format.h>

#include "bench/TrackingBenchScene.h"
#include "engine/Engine.h"
#include "tracking/TrackingJsonSplitter.h"

using bench_support::RecordKind;
using bench_support::TrackingBenchScene;

namespace {

TrackingBenchScene& scene() {
  static TrackingBenchScene s;
  return s;
}

// The file, written once per run: the encoder's records at successive clock readings, one per line.
const std::string& fileText() {
  static const std::string text = [] {
    scene().prepare(RecordKind::BodyHands);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / fmt::format("replay-bench-{}.txt", ::getpid());
    {
      std::ofstream out(path, std::ios::binary);
      out << R"({"timeStampNs":1,"SN":"PA7X10MGH2050","Version":"1.0.0"})" << "\n";
      std::string record;
      std::size_t written = 0;
      for (int seq = 0; written < 100u * 1000 * 1000; ++seq) {
        scene().clock += 1.0 / 60;
        scene().sampler->CollectData();
        record.clear();
        scene().sampler->WriteJsonDirect(record, seq);
        out << record << '\n';
        written += record.size() + 1;
      }
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    std::filesystem::remove(path);
    return content.str();
  }();
  return text;
}

void BM_ReplayParse(benchmark::State& state) {
  const std::string& text = fileText();
  std::size_t records = 0;
  for (auto _ : state) {
    records = TrackingJsonSplitter::Split(text, [](TrackingMainData&& r, std::size_t) { benchmark::DoNotOptimize(r); });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["records"] = static_cast<double>(records);
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReplayParse)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlaybackStep(benchmark::State& state) {
  scene().prepare(RecordKind::BodyHands);
  std::string line;
  scene().sampler->WriteJsonDirect(line, 1);
  TrackingMainData record;
  TrackingMainData::FromJson(line, record);

  engine::Scene& s = engine::Engine::current().scene();
  PreviewTracker* rig = PreviewTracker::Ins;
  engine::SceneObject& body = s.create("Body");
  engine::SceneObject& left = s.create("LeftHand");
  engine::SceneObject& right = s.create("RightHand");
  for (int i = 0; i < 24; ++i) s.create(fmt::format("Joint{}", i), &body);
  for (int i = 0; i < 26; ++i) s.create(fmt::format("Joint{}", i), &left);
  for (int i = 0; i < 26; ++i) s.create(fmt::format("Joint{}", i), &right);
  rig->headTrans = &s.create("Head");
  rig->bodyParent = &body;
  rig->handParent_left = &left;
  rig->handParent_right = &right;
  rig->control_left = &s.create("LeftController");
  rig->control_right = &s.create("RightController");
  rig->BodyCamera = &s.create("BodyCamera");
  engine::Engine::current().step(1.0 / 60);  // the rig collects its markers

  for (auto _ : state) {
    state.PauseTiming();
    rig->trackingDataList.push_back(record);
    state.ResumeTiming();
    engine::Engine::current().step(1.0 / 60);
  }
}
BENCHMARK(BM_PlaybackStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
