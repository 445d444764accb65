// Reading the task id at start from a task file whose first line is long (a file put there by
// mistake, or on purpose):
//   BM_FirstLineWhole/MB    the whole first line of MB megabytes; bytes per second. Goal: the
//                           same rate at every length (the read is linear; about 200 MB/s here,
//                           where 10 MB took 19 s when every read searched the whole buffer again).
//   BM_TaskIdLine/MB        the first line read only as far as a task id can reach, as the
//                           recording does at start. Goal: the same few microseconds at every length.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "storage/TxtFileManager.h"
#include "tracking/PathSegment.h"

namespace {

struct TaskFile {
  explicit TaskFile(std::int64_t megabytes)
      : path(std::filesystem::temp_directory_path() / fmt::format("task-file-bench-{}-{}.txt", ::getpid(), megabytes)) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(static_cast<std::size_t>(megabytes) << 20, 't') << "\nsecond\n";
  }
  ~TaskFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  std::filesystem::path path;
};

void BM_FirstLineWhole(benchmark::State& state) {
  const TaskFile file(state.range(0));
  TxtFileManager reader;
  for (auto _ : state) benchmark::DoNotOptimize(reader.ReadFirstLine(file.path.string()));
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_FirstLineWhole)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_TaskIdLine(benchmark::State& state) {
  const TaskFile file(state.range(0));
  TxtFileManager reader;
  for (auto _ : state) benchmark::DoNotOptimize(reader.ReadFirstLine(file.path.string(), PathSegment::kMaxBytes));
}
BENCHMARK(BM_TaskIdLine)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
