#pragma once
// What the stream's tests share: an engine whose frames pass with real time (for the real HTTP
// and WebRTC peers), and a pinned headset clock.
#include <chrono>
#include <functional>
#include <thread>

#include "stream/SignalingClient.h"
#include "tests/support/EngineFixture.h"

namespace stream_testing {

constexpr std::int64_t kRelayNowMs = 1700000000000LL;

inline std::int64_t pinnedTicks() { return ZEDStreaming::SignalingClient::kUnixEpochTicks + kRelayNowMs * 10000; }

class StreamFixture : public testing_support::EngineFixture {
 protected:
  void TearDown() override {
    ZEDStreaming::SignalingClient::SetUtcTicksSource(nullptr);
    EngineFixture::TearDown();
  }
  // Frames with a little real time between them, until `done` holds or the real deadline passes.
  bool runUntil(const std::function<bool()>& done, double realSeconds = 30, double delta = kFrame) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      frames(1, delta);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
};

}  // namespace stream_testing
