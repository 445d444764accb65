// The text-command time clients against the test time server on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/panels/Text.h"
#include "platform/AndroidNetwork.h"
#include "tests/peers/TimeTestServer.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/StepUntil.h"
#include "timesync/FrameTimeSync.h"
#include "timesync/FrameTimeSync2.h"
#include "timesync/FrameTimeSync3.h"
#include "timesync/TimeDebugger.h"

namespace {

using DateTicks::Ticks;
using testing_support::TimeTestServer;

constexpr double kMs = static_cast<double>(DateTicks::kTicksPerMillisecond);
constexpr Ticks kAhead = 5 * DateTicks::kTicksPerSecond;

class TextTimeClientsThreaded : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    android::SimulatedNetwork::reset();
    server.setOffsetTicks(kAhead);
  }
  void TearDown() override {
    EngineFixture::TearDown();
    android::SimulatedNetwork::reset();
  }

  bool stepUntil(const std::function<bool()>& condition, double seconds = 30.0) {
    return testing_support::stepUntil([this] { frames(1); }, condition, seconds);
  }

  FrameTimeSync2& addSync2(std::uint16_t port) {
    auto& c = scene().create("TimeSyncManager").addComponent<FrameTimeSync2>();
    c.serverPort = port;
    return c;
  }

  TimeTestServer server;
};

TEST_F(TextTimeClientsThreaded, TheThreadedClientSyncsAndCountsOnFromTheReply) {
  auto& label = scene().create("Debug").addComponent<engine::Text>();
  auto& client = addSync2(server.port());
  client.debugText = &label;
  EXPECT_EQ(&FrameTimeSync2::Instance(), &client);
  ASSERT_TRUE(stepUntil([&] { return client.IsTimeSynced(); }));
  EXPECT_EQ(server.requests().front().bytes, (std::vector<std::uint8_t>{'T', 'I', 'M', 'E', '_', 'S', 'Y', 'N', 'C', '_', 'R', 'E', 'Q', 'U', 'E', 'S', 'T'}));
  frames(1);
  EXPECT_NEAR(static_cast<double>(client.GetServerTime()), static_cast<double>(server.nowTicks()), 20 * kMs);
  EXPECT_NE(label.text().find("同步状态: ✅ 已同步\n"), std::string::npos) << label.text();
  EXPECT_NE(label.text().find("网络类型: 📡 其他\n连续失败: 0\n"), std::string::npos);
  EXPECT_TRUE(loggedContains("网络检测: WiFi启用=False, 已连接WiFi=False, isOnWiFi=False", engine::LogType::Info));
}

TEST_F(TextTimeClientsThreaded, AShortReplyIsRetriedWithGrowingPausesThenTheSyncFails) {
  server.setReplyLength(39);
  auto& client = addSync2(server.port());
  client.autoDiscoverServer = false;
  ASSERT_TRUE(stepUntil([&] { return client.consecutiveFailureCount() == 1; }));
  EXPECT_TRUE(loggedContains("同步失败 (尝试 1/3): 响应数据长度不足: 39/40 字节", engine::LogType::Warning));
  EXPECT_TRUE(loggedContains("重试同步 (1/3)", engine::LogType::Info));
  EXPECT_TRUE(loggedContains("重试同步 (2/3)", engine::LogType::Info));
  EXPECT_TRUE(loggedContains("Sync error: 同步失败，已达到最大重试次数 (3)。最后错误: 响应数据长度不足: 39/40 字节", engine::LogType::Error));
  const auto requests = server.requests();
  ASSERT_GE(requests.size(), 3u);
  // 500 ms before the second attempt, 1000 ms before the third (the server reads the wall clock,
  // which may be slewed a little against the client's monotonic one).
  EXPECT_GE(requests[1].receivedAtTicks - requests[0].receivedAtTicks, 495 * DateTicks::kTicksPerMillisecond);
  EXPECT_GE(requests[2].receivedAtTicks - requests[1].receivedAtTicks, 995 * DateTicks::kTicksPerMillisecond);
  EXPECT_FALSE(client.IsTimeSynced());
}

TEST_F(TextTimeClientsThreaded, RepeatedFailuresStartOneDiscoveryThatFindsTheServer) {
  // A broken server where the client starts, the real one at 127.0.0.1, and a listener for the
  // discovery broadcast, all at one port.
  std::unique_ptr<TimeTestServer> broadcast, good, broken;
  for (int attempt = 0; attempt < 20 && !broken; ++attempt) {
    try {
      broadcast = std::make_unique<TimeTestServer>("127.255.255.255");
      good = std::make_unique<TimeTestServer>("127.0.0.1", broadcast->port());
      broken = std::make_unique<TimeTestServer>("127.0.0.9", broadcast->port());
    } catch (const std::exception&) {
      good.reset();
    }
  }
  ASSERT_TRUE(broken);
  broken->setReplyLength(7);
  auto& label = scene().create("Debug").addComponent<engine::Text>();
  auto& client = addSync2(broadcast->port());
  client.serverIP = "127.0.0.9";
  client.maxRetries = 1;
  client.discoveryTimeout = 2.0f;
  client.debugText = &label;
  client.showDebugInfo = false;
  ASSERT_TRUE(stepUntil([&] { return client.IsTimeSynced(); }));
  EXPECT_EQ(client.GetServerIP(), "127.0.0.1");
  EXPECT_EQ(countLogged("开始服务器发现", engine::LogType::Info), 1);
  EXPECT_TRUE(loggedContains("连续同步失败 2 次，尝试自动发现服务器...", engine::LogType::Warning));
  EXPECT_TRUE(loggedContains("已向 127.255.255.255 发送发现请求", engine::LogType::Info));
  EXPECT_TRUE(loggedContains("发现服务器: 127.0.0.1:" + std::to_string(broadcast->port()) + ", 响应: TIME_SERVER_HERE", engine::LogType::Info));
  EXPECT_NE(label.text().find("\n🔍 自动发现服务器: 127.0.0.1"), std::string::npos);
  EXPECT_EQ(client.consecutiveFailureCount(), 0);
}

TEST_F(TextTimeClientsThreaded, BroadcastAddressesAndNetworkDetectionFollowTheAndroidServices) {
  auto& client = addSync2(server.port());
  android::SimulatedNetwork wifi;
  wifi.wifiEnabled = wifi.wifiConnected = wifi.hasActiveNetwork = true;
  wifi.wifiAddress = android::SimulatedNetwork::pack(192, 168, 5, 23);
  android::SimulatedNetwork::set(wifi);
  const std::vector<std::string> expected{"127.255.255.255", "192.168.5.255"};
  EXPECT_EQ(client.GetBroadcastAddresses(), expected);
  EXPECT_EQ(client.GetBroadcastAddresses(), expected);

  frames(1);  // start: detects Wi-Fi, then the monitor's first check finds it unchanged
  EXPECT_TRUE(client.isOnWiFiNow());
  wifi.wifiConnected = false;
  android::SimulatedNetwork::set(wifi);
  frames(16, 1.0 / 3.0);  // a little over 5 s of game time: the monitor checks again
  EXPECT_FALSE(client.isOnWiFiNow());
  EXPECT_TRUE(loggedContains("网络类型变更: WiFi -> 移动网络", engine::LogType::Info));
  wifi.wifiConnected = true;
  android::SimulatedNetwork::set(wifi);
  frames(16, 1.0 / 3.0);
  EXPECT_TRUE(loggedContains("切换到WiFi优化模式，同步间隔调整为: 2秒", engine::LogType::Info));

  wifi.failure = "service gone";
  android::SimulatedNetwork::set(wifi);
  EXPECT_EQ(client.GetBroadcastAddresses(), std::vector<std::string>{"127.255.255.255"});
  EXPECT_TRUE(loggedContains("获取广播地址失败: service gone", engine::LogType::Warning));
  client.DetectNetwork();
  EXPECT_TRUE(loggedContains("网络检测失败: service gone", engine::LogType::Warning));
  EXPECT_FALSE(client.isOnWiFiNow());
}

TEST_F(TextTimeClientsThreaded, QuittingDoesNotWaitOutAnExchangeOrARetryPause) {
  server.dropNext(1'000'000);
  addSync2(server.port());
  frames(1);
  ASSERT_TRUE(server.waitForRequests(1));
  const auto before = std::chrono::steady_clock::now();
  stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
}

TEST_F(TextTimeClientsThreaded, TheSmallClientCountsOnBetweenRepliesAndMarksShortOnes) {
  auto& client = scene().create("FrameTimeSync").addComponent<FrameTimeSync>();
  client.serverPort = server.port();
  ASSERT_TRUE(stepUntil([&] { return client.IsTimeSynced(); }));
  EXPECT_EQ(client.GetSyncStatus(), "✅ 已同步 | 延迟: " + std::to_string(client.GetNetworkDelay()) + "ms");
  EXPECT_NEAR(static_cast<double>(client.GetServerTime()), static_cast<double>(server.nowTicks()), 20 * kMs);
  // No more replies: the estimate still moves with the real clock.
  server.dropNext(1'000'000);
  const Ticks first = client.GetServerTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_GE(client.GetServerTime() - first, 30 * DateTicks::kTicksPerMillisecond);

  restart();
  server.dropNext(0);
  server.setReplyLength(7);
  auto& shortReplies = scene().create("FrameTimeSync").addComponent<FrameTimeSync>();
  shortReplies.serverPort = server.port();
  const std::size_t asked = server.requestCount();
  ASSERT_TRUE(stepUntil([&] { return server.requestCount() > asked; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(shortReplies.GetSyncStatus(), "❌ 未同步");
  EXPECT_TRUE(loggedTexts(engine::LogType::Error).empty());
}

TEST_F(TextTimeClientsThreaded, TheOverlayWarnsWhenTheServerTimeStandsStill) {
  EXPECT_NEAR(static_cast<double>(TimeDebugger::GetSynchronizedTime()), static_cast<double>(DateTicks::localNow()), 50 * kMs);
  EXPECT_FALSE(TimeDebugger::IsTimeSynchronized());
  server.dropNext(1'000'000);
  auto& holder = scene().create("Overlay");
  auto& client = holder.addComponent<FrameTimeSync>();
  client.serverPort = server.port();
  auto& debugger = holder.addComponent<TimeDebugger>();
  auto& status = scene().create("Status").addComponent<engine::Text>();
  auto& serverText = scene().create("Server").addComponent<engine::Text>();
  auto& warning = scene().create("Warning").addComponent<engine::Text>();
  debugger.statusText = &status;
  debugger.serverTimeText = &serverText;
  debugger.warningText = &warning;
  frames(11);
  EXPECT_EQ(status.text(), "状态: ❌ 未同步");
  EXPECT_FLOAT_EQ(status.color().r, 0.8f);
  EXPECT_EQ(warning.text().rfind("未同步时间戳: ", 0), 0u) << "an unsynced client's time stands still";

  auto& lonely = scene().create("Lonely").addComponent<TimeDebugger>();
  (void)lonely;
  EXPECT_TRUE(loggedContains("FrameTimeSync component not found!", engine::LogType::Error));
}

TEST(FrameTimeSync3Format, SecondsAsClockText) {
  EXPECT_EQ(FrameTimeSync3::FormatSeconds(3725.5f), "01:02:05.500");
  EXPECT_EQ(FrameTimeSync3::FormatSeconds(0.0f), "00:00:00.000");
}

TEST_F(TextTimeClientsThreaded, TheMainThreadClientNeverHoldsTheFrame) {
  server.dropNext(1'000'000);
  auto& client = scene().create("FrameTimeSync3").addComponent<FrameTimeSync3>();
  client.serverPort = server.port();
  // Four attempts of 1.5 s each; a client that waited on the main thread would hold single
  // frames for that long.
  std::chrono::steady_clock::duration longest{};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!loggedContains("同步失败，已达到最大重试次数", engine::LogType::Info) && std::chrono::steady_clock::now() < deadline) {
    const auto before = std::chrono::steady_clock::now();
    frames(1);
    longest = std::max(longest, std::chrono::steady_clock::now() - before);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_LT(longest, std::chrono::milliseconds(750));
  EXPECT_EQ(countLogged("[TimeSync] 同步错误: the receive timed out", engine::LogType::Info), 4);
  for (int i = 1; i <= 3; ++i)
    EXPECT_TRUE(loggedContains("[TimeSync] 重试同步 (" + std::to_string(i) + "/3)...", engine::LogType::Info));
  EXPECT_FALSE(client.IsTimeSynced());
  EXPECT_EQ(client.lastErrorText(), "the receive timed out");
  EXPECT_EQ(server.requestCount(), 4u);
}

TEST_F(TextTimeClientsThreaded, TheMainThreadClientRetriesAndStartsFromItsInputField) {
  server.dropNext(1);
  auto& field = scene().create("ServerIP").addComponent<engine::InputField>();
  auto& client = scene().create("FrameTimeSync3").addComponent<FrameTimeSync3>();
  client.serverPort = server.port();
  client.serverIPInputField = &field;
  client.syncInterval = 1e6f;
  ASSERT_TRUE(stepUntil([&] { return client.IsTimeSynced(); }));
  EXPECT_TRUE(client.lastErrorText().empty());
  EXPECT_TRUE(loggedContains("[TimeSync] 同步成功! 服务器时间: ", engine::LogType::Info));
  EXPECT_TRUE(loggedContains("[TimeSync] 时间同步客户端已启动", engine::LogType::Info));

  field.setText("x");
  field.setText("");
  EXPECT_TRUE(loggedContains("Server IP changed to: ", engine::LogType::Error));
  client.RequestSync();
  EXPECT_EQ(client.lastErrorText(), "无效的服务器IP地址: ");
  EXPECT_FALSE(client.IsTimeSynced());
  EXPECT_NE(client.DebugText().find("错误: 无效的服务器IP地址: \n"), std::string::npos);
}

TEST_F(TextTimeClientsThreaded, TheMainThreadClientSendsNothingWhileItIsOff) {
  auto& holder = scene().create("FrameTimeSync3");
  holder.setActive(false);
  auto& client = holder.addComponent<FrameTimeSync3>();
  client.serverPort = server.port();
  client.SetServerIP("no.such.host.invalid");
  client.SetServerIP("127.0.0.1");
  client.RequestSync();
  frames(3);
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_FALSE(loggedContains("同步错误"));
  EXPECT_FALSE(loggedContains("已达到最大重试次数"));
  holder.setActive(true);
  EXPECT_TRUE(stepUntil([&] { return client.IsTimeSynced(); }));
}

}  // namespace
