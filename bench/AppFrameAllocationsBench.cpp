// Heap allocations per frame of the whole application: the app's own scene (built by the same
// assembly as the program), frames stepped at 60 Hz, every operator new on the main thread counted
// while a frame runs. Four phases: idle, streaming to a UDP receiver on loopback, recording the
// tracking file and the video while streaming, and recording the tracking file, the video and the
// audio while streaming (the two recordings side by side, so that what the audio adds shows).
// Warm-up frames come first in each phase, so what is counted is the steady state. Besides the
// allocations per frame, each phase counts the frames that allocated at all: what is left comes
// in events a few times a second (see docs/benchmarks.md), not in every frame.
//
// Arguments: `--frames N` per phase (default 600), `--trace` (the call stack of every counted
// allocation to standard error). Other arguments are ignored.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "app/AppOptions.h"
#include "app/SceneAssembly.h"
#include "bench/support/AppFolders.h"
#include "bench/support/SceneConsole.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "tests/support/AllocationCounter.h"
#include "tracking/UDPJsonSender.h"

namespace allocations = testing_support::allocations;

namespace {

// A UDP receiver on loopback that drains what arrives, so the sender's socket never fills.
class Receiver {
 public:
  Receiver() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at);
    socklen_t length = sizeof at;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length);
    port_ = ntohs(at.sin_port);
    timeval wait{0, 100'000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    thread_ = std::thread([this] {
      char buffer[65536];
      while (!stop_) {
        if (recv(fd_, buffer, sizeof buffer, 0) > 0) ++received_;
      }
    });
  }
  ~Receiver() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  int port() const { return port_; }
  long received() const { return received_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<long> received_{0};
  std::thread thread_;
};

struct Phase {
  double perFrame = -1;     // allocations per frame; -1 when the phase could not start
  int framesAllocating = 0;  // frames with at least one allocation
};

// Frames paced at 60 Hz of real time, as the app runs them, so that work done every so many
// seconds (panel refreshes, statistics) is counted at its real share.
Phase measure(engine::Engine& eng, int frames) {
  using Clock = std::chrono::steady_clock;
  eng.stepFrames(120, 1.0 / 60.0);  // warm-up
  allocations::reset();
  Phase phase;
  long long before = 0;
  const auto start = Clock::now();
  for (int i = 0; i < frames; ++i) {
    allocations::startCounting();
    eng.stepFrames(1, 1.0 / 60.0);
    allocations::stopCounting();
    const long long now = allocations::counted();
    if (now != before) ++phase.framesAllocating;
    before = now;
    std::this_thread::sleep_until(start + std::chrono::microseconds(16'667) * (i + 1));
  }
  phase.perFrame = static_cast<double>(allocations::counted()) / frames;
  return phase;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 600;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--trace") == 0) allocations::traceEach(true);
  const bench_support::AppFolders folders("hc-alloc-bench");
  engine::Log::setConsoleEnabled(false);
  Receiver receiver;
  Phase idle, streaming, video, videoAudio;
  {
    engine::Engine eng;
    AppOptions options;
    options.readStdin = false;
    SceneAssembly::build(eng.scene(), options);
    idle = measure(eng, frames);
    UDPJsonSender::Ins->pcIP = "127.0.0.1";
    UDPJsonSender::Ins->port = receiver.port();
    UDPJsonSender::Ins->StartSend();
    streaming = measure(eng, frames);
    // The presses as the operator makes them, one a frame.
    bench_support::SceneConsole command(eng.scene(), "allocations bench");
    const auto pressed = [&](const char* path) {
      const bool ok = command(std::string("press ") + path);
      eng.stepFrames(1, 1.0 / 60.0);
      return ok;
    };
    if (pressed("Canvas/Collect/StartCollect") && pressed("Canvas/Collect/StartVideo")) video = measure(eng, frames);
    pressed("Canvas/Collect/StartCollect");
    pressed("Canvas/Collect/StopRecord");
    eng.stepFrames(150, 1.0 / 60.0);  // the collect button's guard after a click (2 s)
    if (pressed("Canvas/Collect/StartCollect") && pressed("Canvas/Collect/StartVideo") && pressed("Canvas/Audio/Start"))
      videoAudio = measure(eng, frames);
    pressed("Canvas/Collect/StartCollect");
    pressed("Canvas/Audio/StopAndSave");
    pressed("Canvas/Collect/StopRecord");
    eng.stepFrames(10, 1.0 / 60.0);
  }
  std::printf("heap allocations per frame on the main thread (%d frames a phase)\n", frames);
  std::printf("| phase | allocations per frame | frames that allocated |\n|---|---|---|\n");
  const auto row = [&](const char* name, const Phase& p) {
    std::printf("| %s | %.2f | %d of %d |\n", name, p.perFrame, p.framesAllocating, frames);
  };
  row("idle", idle);
  row("streaming", streaming);
  row("recording tracking file and video while streaming", video);
  row("recording tracking file, video and audio while streaming", videoAudio);
  std::printf("datagrams received: %ld\n", receiver.received());
  return 0;
}
