#include "engine/RealTimeRunner.h"

#include <chrono>
#include <csignal>

#include "engine/Engine.h"
#include "engine/MainThread.h"

namespace engine {
namespace {

volatile std::sig_atomic_t signalled = 0;

void onSignal(int) { signalled = 1; }

}  // namespace

void RealTimeRunner::stopOnSignals() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int RealTimeRunner::run() {
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  auto nextFrame = last;
  while (!engine_.quitRequested() && !signalled) {
    const auto now = Clock::now();
    const double delta = std::chrono::duration<double>(now - last).count();
    last = now;
    engine_.step(fixedDelta_ > 0.0 ? fixedDelta_ : delta);

    const int rate = engine_.time().targetFrameRate;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / (rate > 0 ? rate : 1000)));
    nextFrame += period;
    const auto after = Clock::now();
    // After a long stall, pace from now instead of racing to catch up.
    if (nextFrame < after - period) nextFrame = after;
    // Between frames the main thread still takes work that should not wait for a frame.
    waitForNextFrame(nextFrame);
  }
  engine_.shutdown();
  return 0;
}

}  // namespace engine
