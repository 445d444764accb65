// The whole tick on the worst record (Body with 24 joints, both hands at 26, head and controllers):
//   TickAllocations    heap allocations per tick (sample, encode, send) after warm-up; must be 0;
//   TickBurst12        a stalled frame's 12 ticks back to back, sent to a receiver on 127.0.0.1,
//                      against the 16.7 ms of a 60 Hz frame.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "bench/TrackingBenchScene.h"
#include "tests/support/AllocationCounter.h"

namespace allocations = testing_support::allocations;

using bench_support::RecordKind;
using bench_support::TrackingBenchScene;

namespace {

// A receiver that is never read: loopback delivery still happens, and a full buffer drops.
class Sink {
 public:
  Sink() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Sink() { ::close(fd_); }
  int port() const { return port_; }
  void drain() {
    char buffer[70000];
    while (::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

struct Tick {
  TrackingBenchScene scene;
  Sink sink;
  std::string builder;
  std::int32_t seq = 0;
  int kind = -1;

  Tick() {
    builder.reserve(65536);
    scene.sender->OnPortInputEndEdit(std::to_string(sink.port()));
    scene.sender->StartSend();
  }
  void prepare(RecordKind k) {
    if (kind == static_cast<int>(k)) return;
    kind = static_cast<int>(k);
    scene.prepare(k);
  }
  void once() {
    scene.clock += 1.0 / 60.0;
    scene.sampler->CollectData();
    builder.clear();
    scene.sampler->WriteJsonDirect(builder, seq);
    seq = static_cast<std::int32_t>(static_cast<std::uint32_t>(seq) + 1u);
    scene.sender->SendDataFromStringBuilder(builder);
  }
};

// One engine per process: every benchmark here shares this tick.
Tick& tick(RecordKind kind) {
  static Tick t;
  t.prepare(kind);
  return t;
}

void BM_TickAllocations(benchmark::State& state) {
  Tick& t = tick(static_cast<RecordKind>(state.range(0)));
  for (int i = 0; i < 120; ++i) t.once();  // warm-up: names, serials and buffers settle
  t.sink.drain();
  long long ticks = 0;
  allocations::reset();
  allocations::startCounting();
  for (auto _ : state) {
    t.once();
    ++ticks;
    if ((ticks & 63) == 0) {
      state.PauseTiming();
      t.sink.drain();
      state.ResumeTiming();
    }
  }
  allocations::stopCounting();
  const auto counted = static_cast<double>(allocations::counted());
  state.counters["allocs_per_tick"] = ticks ? counted / static_cast<double>(ticks) : 0.0;
  state.counters["allocs_total"] = counted;
  state.SetLabel(bench_support::kindName(static_cast<RecordKind>(state.range(0))));
}

void BM_TickBurst12(benchmark::State& state) {
  Tick& t = tick(RecordKind::BodyHands);
  for (int i = 0; i < 60; ++i) t.once();
  for (auto _ : state) {
    for (int i = 0; i < 12; ++i) t.once();
    state.PauseTiming();
    t.sink.drain();
    state.ResumeTiming();
  }
  state.counters["frame_share"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / 60.0,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel("12 x body24_hands26, sent on loopback");
}

}  // namespace

BENCHMARK(BM_TickAllocations)->Arg(static_cast<int>(RecordKind::BodyHands))->Arg(static_cast<int>(RecordKind::Motion10));
BENCHMARK(BM_TickBurst12)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
