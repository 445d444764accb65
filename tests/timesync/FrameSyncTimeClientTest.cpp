// The binary time client against the test time server on loopback, with a server clock 5 s ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "engine/Preferences.h"
#include "tests/peers/TimeTestServer.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/StepUntil.h"
#include "timesync/FrameSyncTimeClient.h"

namespace {

using DateTicks::Ticks;
using testing_support::TimeTestServer;

constexpr Ticks kAhead = 5 * DateTicks::kTicksPerSecond;
constexpr Ticks kMs = DateTicks::kTicksPerMillisecond;

std::int64_t littleTicks(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[at + static_cast<std::size_t>(i)];
  return static_cast<std::int64_t>(bits);
}

class FrameSyncTimeClientThreaded : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    server.setOffsetTicks(kAhead);
  }

  FrameSyncTimeClient& addClient() {
    auto& c = scene().create("TimeSync").addComponent<FrameSyncTimeClient>();
    c.serverPort = server.port();
    c.onTimeSynced.addListener([this] {
      ++synced;
      syncedOnMain = syncedOnMain && std::this_thread::get_id() == mainThread;
    });
    c.onSyncFailed.addListener([this] { ++failed; });
    return c;
  }

  bool stepUntil(const std::function<bool()>& condition, double seconds = 30.0) {
    return testing_support::stepUntil([this] { frames(1); }, condition, seconds);
  }

  std::size_t countRequests(std::uint8_t type) {
    std::size_t n = 0;
    for (const auto& r : server.requests())
      if (r.bytes.size() >= 2 && r.bytes[0] == 0x01 && r.bytes[1] == type) ++n;
    return n;
  }

  TimeTestServer server;
  int synced = 0, failed = 0;
  bool syncedOnMain = true;
  std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(FrameSyncTimeClientThreaded, FirstFullSyncSendsItsClockAndTakesAFifthOfTheOffset) {
  auto& client = addClient();
  EXPECT_NE(client.GetSyncStatus().find("未同步\n服务器: 127.0.0.1:" + std::to_string(server.port()) + "\n"), std::string::npos);
  const Ticks before = DateTicks::utcNow();
  ASSERT_TRUE(stepUntil([&] { return synced == 1; }));
  const Ticks after = DateTicks::utcNow();

  const auto request = server.requests().front().bytes;
  ASSERT_EQ(request.size(), 32u);
  EXPECT_EQ(request[0], 0x01);
  EXPECT_EQ(request[1], 0x01);
  const Ticks sent = littleTicks(request, 2);
  EXPECT_GE(sent, before);
  EXPECT_LE(sent, after);
  for (std::size_t i = 10; i < 32; ++i) EXPECT_EQ(request[i], 0) << i;

  EXPECT_TRUE(client.IsTimeSynced());
  EXPECT_TRUE(syncedOnMain);
  EXPECT_NEAR(static_cast<double>(client.GetTimeOffset()), static_cast<double>(kAhead / 5), 20.0 * kMs);
  EXPECT_NEAR(static_cast<double>(client.lastMeasuredOffset()), static_cast<double>(kAhead), 20.0 * kMs);
  EXPECT_EQ(engine::Preferences::getString("NtpServerIp"), "127.0.0.1");
  EXPECT_EQ(engine::Preferences::getInt("AvgNetworkDelay", -1), static_cast<int>(client.GetAverageNetworkDelay()));
  EXPECT_TRUE(loggedContains("完整同步成功 | 服务器时间: ", engine::LogType::Info));
  EXPECT_EQ(client.GetSyncStatus().substr(0, std::strlen("已同步")), "已同步");
}

TEST_F(FrameSyncTimeClientThreaded, FullSyncsFollowGameTimeAndConvergeOnTheServersClock) {
  auto& client = addClient();
  for (int k = 1; k <= 40; ++k) {
    ASSERT_TRUE(stepUntil([&] { return client.fullSyncsDone() == k; })) << "sync " << k;
    // Two seconds of game time bring the next full sync; no sooner.
    if (k < 40) frames(119);
  }
  // One request per full sync, but for one more that a slow exchange may have let fall due.
  const std::size_t requests = countRequests(0x01);
  EXPECT_GE(requests, 40u);
  EXPECT_LE(requests, static_cast<std::size_t>(client.fullSyncsDone()) + 1);
  EXPECT_NEAR(static_cast<double>(client.GetTimeOffset()), static_cast<double>(kAhead), 5.0 * kMs);
  frames(1);
  EXPECT_NEAR(static_cast<double>(client.GetServerTime()), static_cast<double>(server.nowTicks()), 10.0 * kMs);
}

TEST_F(FrameSyncTimeClientThreaded, AWakeWithoutARequestIsAQuickAdjust) {
  auto& client = addClient();
  client.fullSyncInterval = 1e6f;
  ASSERT_TRUE(stepUntil([&] { return synced == 1; }));
  const Ticks afterFull = client.GetTimeOffset();
  // The worker wakes on its own after a second and asks for the time with the 2-byte request.
  ASSERT_TRUE(stepUntil([&] { return client.quickAdjustsDone() >= 1; }));
  const auto requests = server.requests();
  EXPECT_EQ(requests.at(1).bytes, (std::vector<std::uint8_t>{0x01, 0x02}));
  const double expected = 0.3 * static_cast<double>(kAhead) + 0.7 * static_cast<double>(afterFull);
  if (client.quickAdjustsDone() == 1) {
    EXPECT_NEAR(static_cast<double>(client.GetTimeOffset()), expected, 20.0 * kMs);
  }
  EXPECT_EQ(synced, 1) << "a quick adjust raises nothing";
}

TEST_F(FrameSyncTimeClientThreaded, TheEstimateFollowsTheRealClockWithoutDrift) {
  auto& client = addClient();
  client.fullSyncInterval = 1e6f;
  ASSERT_TRUE(stepUntil([&] { return synced == 1; }));
  // No further exchange may rebase the estimate while it is watched.
  server.dropNext(1'000'000);
  frames(1);
  const Ticks start = client.GetServerTime();
  const auto realStart = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) {
    // Frames of a few real milliseconds: rounding each one to whole milliseconds would be off by
    // up to half a millisecond per frame.
    std::this_thread::sleep_for(std::chrono::microseconds(2300));
    frames(1);
  }
  const auto realEnd = std::chrono::steady_clock::now();
  const Ticks advanced = client.GetServerTime() - start;
  const auto real = std::chrono::duration_cast<std::chrono::nanoseconds>(realEnd - realStart).count() / 100;
  // Both estimates are stamped inside frames, a few microseconds off the real-time readings.
  EXPECT_NEAR(static_cast<double>(advanced), static_cast<double>(real), 1.0 * kMs);
}

TEST_F(FrameSyncTimeClientThreaded, AQuickAdjustRebasesWithoutCountingTheLastFrameTwice) {
  // The server's clock is the machine's: a right estimate is the machine's own UTC time.
  server.setOffsetTicks(0);
  auto& client = addClient();
  client.fullSyncInterval = 1e6f;
  ASSERT_TRUE(stepUntil([&] { return synced == 1; }));
  // Frames 50 ms apart, over a few quick adjusts: one that rebased the estimate without restamping
  // its real time would put the next frame ahead by the time since the frame before it.
  Ticks worst = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (client.quickAdjustsDone() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    frames(1);
    worst = std::max(worst, std::abs(client.GetServerTime() - DateTicks::utcNow()));
  }
  ASSERT_GE(client.quickAdjustsDone(), 3);
  EXPECT_LT(worst, 10 * kMs);
}

TEST_F(FrameSyncTimeClientThreaded, FailedFullSyncsReportAndKeepTheOffset) {
  struct Case {
    const char* name;
    std::function<void(TimeTestServer&)> arrange;
    const char* logged;
    engine::LogType type;
    bool roundTripRecorded;
  };
  const Case cases[] = {
      {"29 bytes", [](TimeTestServer& s) { s.setReplyLength(29); }, "收到无效的同步响应", engine::LogType::Warning, true},
      {"invalid ticks", [](TimeTestServer& s) { s.setInvalidTicks(true); }, "Sync error: ", engine::LogType::Error, true},
      {"foreign port", [](TimeTestServer& s) { s.setReplyFromForeignPort(true); }, "Network error: ", engine::LogType::Error, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    engine::Preferences::deleteAll();
    TimeTestServer local;
    c.arrange(local);
    failed = 0;
    auto& client = addClient();
    client.serverPort = local.port();
    client.fullSyncInterval = 1e6f;
    ASSERT_TRUE(stepUntil([&] { return failed == 1; }));
    EXPECT_TRUE(loggedContains(c.logged, c.type));
    EXPECT_FALSE(client.IsTimeSynced());
    EXPECT_EQ(client.GetTimeOffset(), 0);
    EXPECT_EQ(client.GetAverageNetworkDelay() != 50, c.roundTripRecorded);
    EXPECT_FALSE(engine::Preferences::hasKey("NtpServerIp")) << "a failure touches no preference";
    clearLog();
  }
}

TEST_F(FrameSyncTimeClientThreaded, StoredDelayAndAnAddressThatIsNoLiteral) {
  engine::Preferences::setInt("AvgNetworkDelay", 37);
  engine::Preferences::setString("NtpServerIp", "timeserver.invalid");
  auto& client = addClient();
  EXPECT_EQ(client.GetAverageNetworkDelay(), 37);
  frames(120);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  frames(1);
  EXPECT_EQ(server.requestCount(), 0u) << "a host name makes no exchange";
  EXPECT_EQ(failed, 0);
  EXPECT_NE(client.GetSyncStatus().find("服务器: timeserver.invalid:"), std::string::npos);
}

TEST_F(FrameSyncTimeClientThreaded, DiscoveryOnTheLoopbackBroadcastAddressFindsTheServer) {
  // One server listens on the loopback broadcast address for discovery, one answers the syncs at
  // the same port on 127.0.0.1; the client starts with an address where nothing answers.
  std::unique_ptr<TimeTestServer> broadcast;
  std::unique_ptr<TimeTestServer> unicast;
  for (int attempt = 0; attempt < 20 && !unicast; ++attempt) {
    broadcast = std::make_unique<TimeTestServer>("127.255.255.255");
    try {
      unicast = std::make_unique<TimeTestServer>("127.0.0.1", broadcast->port());
    } catch (const std::exception&) {
    }
  }
  ASSERT_TRUE(unicast);
  unicast->setOffsetTicks(kAhead);
  auto& client = addClient();
  client.serverIp = "127.0.0.9";
  client.serverPort = broadcast->port();
  client.autoDiscoverServer = true;
  client.fullSyncInterval = 1e6f;
  ASSERT_TRUE(stepUntil([&] { return synced == 1; }));
  EXPECT_EQ(client.currentServerIp(), "127.0.0.1");
  EXPECT_TRUE(loggedContains("发现服务器: 127.0.0.1", engine::LogType::Info));
  EXPECT_EQ(broadcast->requests().front().bytes, (std::vector<std::uint8_t>{0x01, 0x03, 0x00, 0x00}));
  EXPECT_EQ(engine::Preferences::getString("NtpServerIp"), "127.0.0.1");
}

TEST_F(FrameSyncTimeClientThreaded, QuittingCutsAnExchangeInFlightShort) {
  server.dropNext(1'000'000);
  addClient();
  frames(1);
  ASSERT_TRUE(server.waitForRequests(1));
  const auto before = std::chrono::steady_clock::now();
  stop();
  const auto waited = std::chrono::steady_clock::now() - before;
  // The full sync's receive would wait 2 s; the quit does not wait for it.
  EXPECT_LT(waited, std::chrono::milliseconds(1500));
}

}  // namespace
