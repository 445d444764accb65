// How far each worker-thread time client's estimate is from the server's true clock, frame by
// frame, while the frame loop runs in real time at 60, 72 and 90 frames per second against the
// test time server on loopback, its clock 5 s ahead of the machine's. Each client first runs until
// it has converged (the binary client smooths its offset over many syncs), then every frame's
// error is measured for the measuring time.
//
// Arguments: `--seconds S` (measuring time per client and rate, default 60). Other arguments are
// ignored, so that the benchmark runner's flags do no harm.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "timesync/FrameSyncTimeClient.h"
#include "timesync/FrameTimeSync.h"
#include "timesync/FrameTimeSync2.h"
// The test time server, built into this program since the benchmarks link no test support library.
#include "tests/peers/TimeTestServer.cpp"
#include "tests/support/TempDir.cpp"

using Clock = std::chrono::steady_clock;
using DateTicks::Ticks;

namespace {

constexpr Ticks kAhead = 5 * DateTicks::kTicksPerSecond;

struct Result {
  double meanMs = 0, p99Ms = 0, maxMs = 0;
  bool converged = false;
};

// Steps frames at `fps` in real time for `seconds`, calling `each` after every frame.
void runFrames(engine::Engine& eng, int fps, double seconds, const std::function<void()>& each) {
  const auto frame = std::chrono::duration<double>(1.0 / fps);
  const auto start = Clock::now();
  for (int i = 0; Clock::now() - start < std::chrono::duration<double>(seconds); ++i) {
    eng.stepFrames(1, 1.0 / fps);
    each();
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(frame * (i + 1)));
  }
}

template <class Client>
Result measure(int fps, double seconds, const std::function<void(Client&)>& setUp) {
  testing_support::TimeTestServer server;
  server.setOffsetTicks(kAhead);
  testing_support::TempDir dir;
  engine::Paths::setDataFolder(dir.path() / "data");
  engine::Preferences::reload();
  engine::Engine eng;
  auto& client = eng.scene().create("Client").template addComponent<Client>();
  setUp(client);
  if constexpr (requires { client.serverPort; }) client.serverPort = server.port();
  Result result;
  // Converged: the estimate within 1 ms of the server's clock for a second of frames (the text
  // clients round their additions to whole milliseconds, so they never come closer than that).
  int goodFrames = 0;
  const auto warmUpEnd = Clock::now() + std::chrono::seconds(120);
  while (Clock::now() < warmUpEnd && goodFrames < fps) {
    runFrames(eng, fps, 0.25, [&] {
      const double error = std::abs(static_cast<double>(client.GetServerTime() - server.nowTicks())) / 1e4;
      goodFrames = error < 1.0 ? goodFrames + 1 : 0;
    });
  }
  result.converged = goodFrames >= fps;
  std::vector<double> errors;
  runFrames(eng, fps, seconds, [&] {
    errors.push_back(std::abs(static_cast<double>(client.GetServerTime() - server.nowTicks())) / 1e4);
  });
  std::sort(errors.begin(), errors.end());
  double sum = 0;
  for (double e : errors) sum += e;
  result.meanMs = errors.empty() ? 0 : sum / static_cast<double>(errors.size());
  result.p99Ms = errors.empty() ? 0 : errors[static_cast<std::size_t>(0.99 * static_cast<double>(errors.size() - 1))];
  result.maxMs = errors.empty() ? 0 : errors.back();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
  engine::Log::setConsoleLevel(engine::LogType::Exception);
  fmt::print("time client estimate error against the server's clock, {} s per run, loopback\n", seconds);
  fmt::print("| client | fps | converged | mean (ms) | p99 (ms) | max (ms) |\n|---|---|---|---|---|---|\n");
  for (const int fps : {60, 72, 90}) {
    const auto row = [&](const char* name, const Result& r) {
      fmt::print("| {} | {} | {} | {:.3f} | {:.3f} | {:.3f} |\n", name, fps, r.converged ? "yes" : "no", r.meanMs, r.p99Ms, r.maxMs);
      std::fflush(stdout);
    };
    row("FrameSyncTimeClient", measure<FrameSyncTimeClient>(fps, seconds, [](FrameSyncTimeClient&) {}));
    row("FrameTimeSync2", measure<FrameTimeSync2>(fps, seconds, [](FrameTimeSync2& c) { c.showDebugInfo = false; }));
    row("FrameTimeSync", measure<FrameTimeSync>(fps, seconds, [](FrameTimeSync&) {}));
  }
  return 0;
}
