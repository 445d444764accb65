#pragma once
// What the stream's tests share: an engine whose frames pass with real time (for the real HTTP
// and WebRTC peers), a pinned headset clock, and a relay stand-in of the test's own.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "stream/LocalAddress.h"
#include "stream/SignalingClient.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/SignalingRelay.h"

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

// A relay stand-in on loopback for each test, and a fixed own address for the candidate filter.
class RelayFixture : public StreamFixture {
 protected:
  void SetUp() override {
    StreamFixture::SetUp();
    ZEDStreaming::LocalAddress::SetLookup([] { return std::string("10.0.0.2"); });
    relay.start();
  }
  void TearDown() override {
    stop();
    relay.stop();
    ZEDStreaming::LocalAddress::SetLookup({});
    StreamFixture::TearDown();
  }

  testing_support::SignalingRelay relay;
};

}  // namespace stream_testing
