// The NTP clients against chrony as a real NTP server, and against the test time server for the
// PC-side forms (its port 6666 protocol, text replies).
#include <gtest/gtest.h>


#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <string_view>
#include <vector>
#include <thread>

#include "engine/Preferences.h"
#include "engine/panels/Text.h"
#include "tests/peers/ChronyServer.h"
#include "tests/peers/TimeTestServer.h"
#include "tests/peers/UnusedPort.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/StepUntil.h"
#include "timesync/NTPClient.h"
#include "timesync/NtpClient.h"
#include "timesync/NtpTimeClient.h"
#include "timesync/NtpTimeManager.h"
#include "timesync/TestScript.h"

namespace {

using DateTicks::Ticks;
using testing_support::ChronyServer;
using testing_support::TimeTestServer;

constexpr double kMs = static_cast<double>(DateTicks::kTicksPerMillisecond);

class NtpClientsThreaded : public testing_support::EngineFixture {
 protected:
  bool stepUntil(const std::function<bool()>& condition, double seconds = 30.0) {
    return testing_support::stepUntil([this] { frames(1); }, condition, seconds);
  }
};

TEST_F(NtpClientsThreaded, AgainstChronyTheClientsReadTheNetworkTime) {
  ChronyServer chrony;
  ASSERT_TRUE(chrony.ready()) << chrony.error();

  auto& label = scene().create("TimeText").addComponent<engine::Text>();
  auto& timeClient = scene().create("NtpTimeClient").addComponent<NtpTimeClient>();
  timeClient.ntpPort = chrony.port();
  timeClient.timeText = &label;
  frames(1);
  ASSERT_TRUE(timeClient.isSynced());
  EXPECT_NEAR(static_cast<double>(timeClient.serverTime() - DateTicks::utcNow()), 0.0, 50 * kMs);
  EXPECT_EQ(label.text().size(), std::string("HH:mm:ss.fff").size());

  NtpClient client("localhost", chrony.port());
  EXPECT_NEAR(static_cast<double>(client.GetNetworkTime() - DateTicks::utcNow()), 0.0, 50 * kMs);

  auto& manager = scene().create("NtpTimeManager").addComponent<NtpTimeManager>();
  manager.ntpPort = chrony.port();
  ASSERT_TRUE(stepUntil([&] { return manager.IsTimeSynced(); }));
  // Whole seconds, as local time.
  EXPECT_NEAR(static_cast<double>(manager.GetCurrentTime() - DateTicks::localNow()), 0.0, 1050 * kMs);
  EXPECT_TRUE(loggedContains("[NTP] 时间同步成功: ", engine::LogType::Info));
}

TEST_F(NtpClientsThreaded, AFailedQueryIsNeverASuccessfulSync) {
  auto& timeClient = scene().create("NtpTimeClient").addComponent<NtpTimeClient>();
  timeClient.ntpPort = testing_support::unusedUdpPort();
  frames(1);
  EXPECT_FALSE(timeClient.isSynced());
  EXPECT_TRUE(loggedContains("NTP sync failed: ", engine::LogType::Error));

  NtpClient client("127.0.0.1", testing_support::unusedUdpPort());
  EXPECT_THROW(client.GetNetworkTime(), NtpClient::Failure);
  client.Dispose();
  client.Dispose();
  try {
    client.GetNetworkTime();
    ADD_FAILURE() << "a disposed client answered";
  } catch (const NtpClient::Failure& e) {
    EXPECT_STREQ(e.what(), "Failed to get network time.");
  }
  EXPECT_TRUE(loggedContains("Failed to get network time.", engine::LogType::Error));

  auto& manager = scene().create("NtpTimeManager").addComponent<NtpTimeManager>();
  manager.ntpServer = "";
  manager.syncInterval = 1.0f;
  ASSERT_TRUE(stepUntil([&] { return loggedContains("[NTP] 时间同步失败，将在下次重试", engine::LogType::Warning); }));
  EXPECT_TRUE(loggedContains("[NTP] Sync error: 无法解析NTP服务器地址", engine::LogType::Error));
  EXPECT_FALSE(manager.IsTimeSynced());
  // The next try comes a sync interval of game time later.
  EXPECT_EQ(manager.queriesStarted(), 1);
  frames(4, 0.2);
  EXPECT_EQ(manager.queriesStarted(), 1);
  frames(2, 0.2);
  EXPECT_EQ(manager.queriesStarted(), 2);
}

TEST_F(NtpClientsThreaded, StartSyncingTwiceLeavesOneRoutineAndQueriesAtOnce) {
  ChronyServer chrony;
  ASSERT_TRUE(chrony.ready()) << chrony.error();
  auto& manager = scene().create("NtpTimeManager").addComponent<NtpTimeManager>();
  manager.ntpPort = chrony.port();
  manager.syncOnInit = false;
  manager.syncInterval = 1.0f;
  frames(1);
  manager.StartSyncing();
  manager.StartSyncing();
  EXPECT_EQ(manager.queriesStarted(), 2);
  ASSERT_TRUE(stepUntil([&] { return manager.IsTimeSynced(); }));
  frames(2);
  // One periodic routine: a sync interval later, one more query, not two.
  frames(6, 0.2);
  EXPECT_EQ(manager.queriesStarted(), 3);
  // A second manager removes itself.
  auto& second = scene().create("Second").addComponent<NtpTimeManager>();
  EXPECT_EQ(NtpTimeManager::Instance, &manager);
  frames(1);
  EXPECT_EQ(scene().find("Second"), nullptr);
  (void)second;
}

TEST_F(NtpClientsThreaded, ThePcServerClientTakesTheNtpFormAndDatesInText) {
  TimeTestServer server;
  server.setOffsetTicks(5 * DateTicks::kTicksPerSecond);
  engine::Preferences::setString("NtpServerIp", "127.0.0.1");
  auto& client = scene().create("NTPClient").addComponent<NTPClient>();
  client.serverIp = "127.0.0.9";
  client.serverPort = server.port();
  client.syncInterval = 1.0f;
  EXPECT_EQ(client.GetSyncStatus(), "未同步");
  client.GetServerTime();
  EXPECT_TRUE(loggedContains("时间未同步，使用本地时间", engine::LogType::Warning));
  // The stored address wins at start; the first query comes one interval later.
  frames(1);
  EXPECT_EQ(client.serverIp, "127.0.0.1");
  EXPECT_EQ(server.requestCount(), 0u);
  frames(5, 0.2);
  ASSERT_EQ(server.requestCount(), 1u);
  EXPECT_TRUE(client.isSynced());
  EXPECT_NEAR(static_cast<double>(client.timeOffset()), 5000 * kMs, 20 * kMs);
  EXPECT_TRUE(loggedContains("Current time after sync: ", engine::LogType::Error));
  EXPECT_EQ(client.GetSyncStatus().substr(0, std::string("已同步\n偏移: ").size()), "已同步\n偏移: ");

  server.setNtpTextReply("2024-01-02 03:04:05");
  client.SyncTimeWithServer();
  EXPECT_EQ(client.serverTime(), DateTicks::fromDate(2024, 1, 2, 3, 4, 5));
  EXPECT_TRUE(loggedContains("时间同步成功(简版)! 服务器时间: 2024-01-02 03:04:05.000", engine::LogType::Info));

  server.setNtpTextReply("not a date");
  client.SyncTimeWithServer();
  EXPECT_TRUE(loggedContains("Failed to parse time data from server response", engine::LogType::Error));
  EXPECT_TRUE(client.isSynced()) << "an unreadable reply leaves the state as it was";

  client.serverPort = testing_support::unusedUdpPort();
  client.SyncTimeWithServer();
  EXPECT_FALSE(client.isSynced());
  EXPECT_TRUE(loggedContains("Time sync failed: ", engine::LogType::Error));
}

TEST_F(NtpClientsThreaded, TheTestPanelShowsTheTimeItGotAtStart) {
  TimeTestServer server;
  auto& label = scene().create("NetworkTime").addComponent<engine::Text>();
  auto& panel = scene().create("TestScript").addComponent<TestScript>();
  panel.NetworkTimeText = &label;
  panel.serverPort = server.port();
  frames(1);
  EXPECT_NEAR(static_cast<double>(panel.dt() - DateTicks::utcNow()), 0.0, 50 * kMs);
  EXPECT_EQ(label.text().rfind("Network Time(UTC): ", 0), 0u);
  EXPECT_NE(label.text().find("\nNetwork Time: "), std::string::npos);
}

}  // namespace

namespace {

// A 48-byte reply with the given first byte (leap, version, mode), stratum, reference id and
// transmit seconds.
std::vector<std::uint8_t> ntpReply(std::uint8_t first, std::uint8_t stratum, std::uint32_t seconds, std::string_view refId = "") {
  std::vector<std::uint8_t> bytes(48, 0);
  bytes[0] = first;
  bytes[1] = stratum;
  for (std::size_t i = 0; i < refId.size() && i < 4; ++i) bytes[12 + i] = static_cast<std::uint8_t>(refId[i]);
  for (int i = 0; i < 4; ++i) bytes[40 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(seconds >> (24 - 8 * i));
  return bytes;
}

std::vector<std::uint8_t> randomBytes(unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> bytes(48);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
  return bytes;
}

// Replies that carry no server's time: each is a failed query that names its reason, in every NTP
// client, and the last good time stays.
TEST_F(NtpClientsThreaded, RepliesThatCarryNoServersTimeAreFailedQueriesAndTheLastGoodTimeStays) {
  constexpr std::uint32_t k2023 = 3'900'000'000u;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> reply;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"all zero", std::vector<std::uint8_t>(48, 0), "the reply's mode is 0, neither server (4) nor broadcast (5)"},
      {"kiss-of-death", ntpReply(0x1C, 0, k2023, "RATE"), "the server sent a kiss-of-death (stratum 0, code \"RATE\")"},
      {"kiss-of-death without a code", ntpReply(0x1C, 0, k2023, "\x01"), "the server sent a kiss-of-death (stratum 0, code \"....\")"},
      {"stratum 16", ntpReply(0x1C, 16, k2023), "the server is not synchronised (stratum 16)"},
      {"the request sent back", ntpReply(0x1B, 0, 0), "the reply's mode is 3, neither server (4) nor broadcast (5)"},
      {"a symmetric peer's packet", ntpReply(0x19, 2, k2023), "the reply's mode is 1, neither server (4) nor broadcast (5)"},
      {"no transmit time", ntpReply(0x1C, 2, 0), "the reply carries no transmit time"},
      {"random bytes", randomBytes(7), "the reply's mode is 7, neither server (4) nor broadcast (5)"},
  };
  TimeTestServer server;
  server.setOffsetTicks(5 * DateTicks::kTicksPerSecond);
  auto& ntpClient = scene().create("NTPClient").addComponent<NTPClient>();
  ntpClient.serverPort = server.port();
  ntpClient.syncInterval = 1000.0f;
  auto& timeClient = scene().create("NtpTimeClient").addComponent<NtpTimeClient>();
  timeClient.ntpPort = server.port();
  timeClient.syncInterval = 1000.0f;
  auto& manager = scene().create("NtpTimeManager").addComponent<NtpTimeManager>();
  manager.ntpPort = server.port();
  manager.syncInterval = 1000.0f;
  NtpClient plainClient("127.0.0.1", server.port());
  frames(1);
  ntpClient.SyncTimeWithServer();
  ASSERT_TRUE(ntpClient.isSynced());
  ASSERT_TRUE(timeClient.isSynced());
  ASSERT_TRUE(stepUntil([&] { return manager.IsTimeSynced(); }));
  const Ticks ntpClientTime = ntpClient.serverTime();
  const Ticks ntpClientOffset = ntpClient.timeOffset();
  const Ticks timeClientTime = timeClient.serverTime();
  const Ticks managerTime = manager.serverTimeAtLastSync();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.setRawReply(c.reply);

    ntpClient.SyncTimeWithServer();
    EXPECT_FALSE(ntpClient.isSynced());
    EXPECT_TRUE(loggedContains("Time sync failed: " + c.reason, engine::LogType::Error));
    EXPECT_EQ(ntpClient.serverTime(), ntpClientTime);
    EXPECT_EQ(ntpClient.timeOffset(), ntpClientOffset);

    timeClient.Query();
    EXPECT_FALSE(timeClient.isSynced());
    EXPECT_TRUE(loggedContains("NTP sync failed: " + c.reason, engine::LogType::Error));
    EXPECT_EQ(timeClient.serverTime(), timeClientTime);

    const int before = countLogged("[NTP] 时间同步失败，将在下次重试", engine::LogType::Warning);
    manager.ForceSync();
    EXPECT_TRUE(stepUntil([&] { return countLogged("[NTP] 时间同步失败，将在下次重试", engine::LogType::Warning) > before; }));
    EXPECT_TRUE(loggedContains("[NTP] Sync error: " + c.reason, engine::LogType::Error));
    EXPECT_TRUE(manager.IsTimeSynced()) << "the manager keeps its last success";
    EXPECT_EQ(manager.serverTimeAtLastSync(), managerTime);

    try {
      plainClient.GetNetworkTime();
      ADD_FAILURE() << "the reply was taken";
    } catch (const NtpClient::Failure& e) {
      EXPECT_EQ(e.cause(), c.reason);
    }
  }
  // A good reply again is taken again.
  server.setRawReply({});
  ntpClient.SyncTimeWithServer();
  EXPECT_TRUE(ntpClient.isSynced());
  EXPECT_NEAR(static_cast<double>(ntpClient.timeOffset()), 5000 * kMs, 50 * kMs);
}

}  // namespace
