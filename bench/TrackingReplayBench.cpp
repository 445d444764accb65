// Reading tracking files back:
//   BM_ReplayParse     a tracking file of about 100 MB written by the record encoder (Body with 24
//                      joints and both hands at 26), split into objects and read into records;
//                      bytes per second, the best of the passes as "best MB/s".
//   BM_PythonJsonLoads the same lines read by Python's stock json.loads, one line a call, in a
//                      python3 started on the same core; the best of three passes.
//                      Goal: replay parsing at least twice as fast (the summary line after the
//                      table compares the two of this run).
//   BM_PlaybackStep    one rendered frame of the preview rig playing one such record (conversion
//                      of every pose text and posing of every marker). Goal: under 50 us.
// The process pins itself to the core it starts on, so that both readers run on one core.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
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

std::filesystem::path filePath() {
  return std::filesystem::temp_directory_path() / fmt::format("replay-bench-{}.txt", ::getpid());
}

// The file, written once per run: the encoder's records at successive clock readings, one per line.
// It stays on disk for Python's reading until the end of the run.
const std::string& fileText() {
  static const std::string text = [] {
    scene().prepare(RecordKind::BodyHands);
    {
      std::ofstream out(filePath(), std::ios::binary);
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
    std::ifstream in(filePath(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }();
  return text;
}

// Best MB/s of each reader in this run, for the summary.
double replayBest = 0;
double pythonBest = 0;

double megabytesPerSecond(std::size_t bytes, std::chrono::steady_clock::duration took) {
  return static_cast<double>(bytes) / 1e6 / std::chrono::duration<double>(took).count();
}

void BM_ReplayParse(benchmark::State& state) {
  const std::string& text = fileText();
  std::size_t records = 0;
  double best = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    records = TrackingJsonSplitter::Split(text, [](TrackingMainData&& r, std::size_t) { benchmark::DoNotOptimize(r); });
    best = std::max(best, megabytesPerSecond(text.size(), std::chrono::steady_clock::now() - start));
  }
  replayBest = best;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["records"] = static_cast<double>(records);
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["best MB/s"] = best;
}
BENCHMARK(BM_ReplayParse)->Unit(benchmark::kMillisecond)->Iterations(5);

// Reads the lines first, then times json.loads over every one of them; prints the best pass in
// seconds.
constexpr const char* kPythonReader = R"PY(
import json, sys, time
with open(sys.argv[1], encoding="utf-8") as f:
    lines = f.readlines()
best = None
for _ in range(3):
    start = time.perf_counter()
    for line in lines:
        json.loads(line)
    took = time.perf_counter() - start
    best = took if best is None else min(best, took)
print(best)
)PY";

void BM_PythonJsonLoads(benchmark::State& state) {
  const std::string& text = fileText();
  const std::filesystem::path script = filePath().string() + ".py";
  std::ofstream(script) << kPythonReader;
  double seconds = 0;
  for (auto _ : state) {
    const std::string command = fmt::format("python3 '{}' '{}'", script.string(), filePath().string());
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1) seconds = 0;
    if (pipe != nullptr) ::pclose(pipe);
  }
  std::filesystem::remove(script);
  if (seconds <= 0) {
    state.SkipWithError("python3 did not run");
    return;
  }
  pythonBest = static_cast<double>(text.size()) / 1e6 / seconds;
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["best MB/s"] = pythonBest;
}
BENCHMARK(BM_PythonJsonLoads)->Unit(benchmark::kMillisecond)->Iterations(1);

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

int main(int argc, char** argv) {
  // One core for both readers: the one this process starts on.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(static_cast<unsigned>(::sched_getcpu()), &one);
  ::sched_setaffinity(0, sizeof one, &one);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(filePath());
  if (replayBest > 0 && pythonBest > 0)
    std::printf("replay parsing %.0f MB/s, Python json.loads %.0f MB/s on the same lines and core: %.2f times (goal: 2)\n",
                replayBest, pythonBest, replayBest / pythonBest);
  return 0;
}
