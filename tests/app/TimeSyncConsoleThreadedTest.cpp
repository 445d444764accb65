// The `time` commands in the application's own scene, against the test time server on loopback:
// each command does what it says or says why not, and the clients' workers take what the console
// hands them while they run.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Preferences.h"
#include "tests/app/AppSceneFixture.h"
#include "tests/peers/TimeTestServer.h"
#include "tests/support/StepUntil.h"
#include "timesync/NTPClient.h"

using namespace testing_support;

namespace {

class TimeSyncConsoleThreaded : public AppSceneFixture {
 protected:
  // Runs one command line: what it printed, or the error text when it was refused.
  std::string run(const std::string& line, bool& ok) {
    std::ostringstream out, err;
    ok = console_->execute(line, out, err);
    return ok ? out.str() : err.str();
  }
  std::string refused(const std::string& line) {
    bool ok = true;
    const std::string text = run(line, ok);
    EXPECT_FALSE(ok) << line << " was taken: " << text;
    return text;
  }
  template <class Client>
  Client& client() {
    return *scene().find("TimeSync/" + std::string(Client::kTypeName))->template getComponent<Client>();
  }
  bool framesUntil(const std::function<bool()>& condition) {
    return stepUntil([this] { frames(1); }, condition);
  }
};

TEST_F(TimeSyncConsoleThreaded, APortIsTheWholeWordANumberFrom1To65535AndAnAddressWhatTheClientCanAsk) {
  start();
  for (const char* word : {"6666x", "0", "65536", "-1", "+6666", "6666.0", "0x1A0A", "99999999999"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(refused(std::string("time server NtpTimeClient 127.0.0.2 ") + word),
              std::string("time: the port must be a whole number from 1 to 65535, not \"") + word + "\"\n");
  }
  EXPECT_NE(console("time").find("NtpTimeClient off, server 127.0.0.1:123,"), std::string::npos) << "a refused command changes nothing";
  EXPECT_NE(console("time server NtpTimeClient 127.0.0.2 65535").find("server 127.0.0.2:65535,"), std::string::npos);
  // The clients that look no names up take addresses only; the others take names too.
  for (const char* name : {"FrameSyncTimeClient", "FrameTimeSync", "FrameTimeSync3", "NTPClient"}) {
    EXPECT_EQ(refused(std::string("time server ") + name + " no.such.host.invalid"),
              std::string("time: ") + name + " takes an IP address, not \"no.such.host.invalid\"\n");
    EXPECT_EQ(refused(std::string("time server ") + name + " 127.0.0.256"), std::string("time: ") + name + " takes an IP address, not \"127.0.0.256\"\n");
  }
  EXPECT_NE(console("time").find("FrameTimeSync3 off, server 127.0.0.1:6666,"), std::string::npos);
  for (const char* name : {"FrameSyncTimeClient", "FrameTimeSync2"})
    EXPECT_EQ(refused(std::string("time discover ") + name + " on broadcast"), "time: the broadcast address must be an IP address, not \"broadcast\"\n");
  EXPECT_EQ(refused("time discover NtpTimeClient on"), "time: NtpTimeClient has no discovery\n");
  EXPECT_EQ(console("time discover FrameSyncTimeClient on").rfind("FrameSyncTimeClient: discovery on, at the start of every cycle, to 127.255.255.255\n", 0), 0u);
  EXPECT_EQ(console("time discover FrameTimeSync2 on 127.0.0.1").rfind("FrameTimeSync2: discovery on, after more than 3 failed syncs in a row, to 127.0.0.1\n", 0), 0u);
  EXPECT_EQ(console("time discover FrameTimeSync2 off").rfind("FrameTimeSync2: discovery off\n", 0), 0u);
  for (const char* name : {"FrameTimeSync2", "NtpTimeManager", "TestScript"})
    EXPECT_NE(console(std::string("time server ") + name + " localhost").find(std::string(name) + " off, server localhost:"), std::string::npos);
  EXPECT_NE(console("time server NtpTimeClient 127.0.0.3 1").find("server 127.0.0.3:1,"), std::string::npos);
}

TEST_F(TimeSyncConsoleThreaded, AServerSetFromTheConsoleStandsWhenTheNtpClientStarts) {
  TimeTestServer server;
  start();
  engine::Preferences::setString("NtpServerIp", "127.0.0.9");
  console("time server NTPClient 127.0.0.1 " + std::to_string(server.port()));
  console("time on NTPClient");
  auto& ntp = client<NTPClient>();
  // The first query comes a sync interval (5 s of game time) after the start.
  ASSERT_TRUE(framesUntil([&] { return ntp.isSynced(); })) << console("time");
  EXPECT_EQ(ntp.serverIp, "127.0.0.1");
  EXPECT_EQ(server.requestCount(), 1u);
}

// The clients that ask the PC time server, and the NTP clients, which it answers as well.
const std::vector<std::string> kClients{"FrameSyncTimeClient", "FrameTimeSync2", "FrameTimeSync", "FrameTimeSync3",
                                        "NTPClient",           "NtpTimeClient",  "NtpTimeManager", "TestScript"};

TEST_F(TimeSyncConsoleThreaded, AClientThatIsOffSendsNothing) {
  std::map<std::string, std::unique_ptr<TimeTestServer>> servers;
  for (const auto& name : kClients) servers[name] = std::make_unique<TimeTestServer>();
  start();
  const auto counts = [&] {
    std::map<std::string, std::size_t> n;
    for (const auto& [name, server] : servers) n[name] = server->requestCount();
    return n;
  };
  // Pointed at a server while off: nothing is sent, nothing is retried, nothing is logged.
  for (const auto& name : kClients) console("time server " + name + " 127.0.0.1 " + std::to_string(servers[name]->port()));
  frames(30);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  frames(30);
  for (const auto& [name, n] : counts()) EXPECT_EQ(n, 0u) << name << " sent while off";
  EXPECT_EQ(countLogged("[TimeSync] 同步错误", engine::LogType::Info), 0);
  EXPECT_FALSE(logged("已达到最大重试次数"));

  // On: every client asks its server (NTPClient after its first interval of 5 s of game time).
  for (const auto& name : kClients) console("time on " + name);
  ASSERT_TRUE(framesUntil([&] {
    const auto n = counts();
    return std::all_of(n.begin(), n.end(), [](const auto& entry) { return entry.second > 0; });
  })) << console("time");

  // Off again: what was in flight ends, and then nothing more, not even from the workers, which
  // would wake on their own within 5 s.
  for (const auto& name : kClients) console("time off " + name);
  frames(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto whenOff = counts();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(6000);
  while (std::chrono::steady_clock::now() < until) {
    frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(counts(), whenOff);

  // On once more: each client that syncs more than once asks again.
  for (const auto& name : kClients) console("time on " + name);
  ASSERT_TRUE(framesUntil([&] {
    const auto n = counts();
    return std::all_of(n.begin(), n.end(), [&](const auto& entry) { return entry.first == "TestScript" || entry.second > whenOff.at(entry.first); });
  })) << console("time");
}

TEST_F(TimeSyncConsoleThreaded, TimeSyncSyncsEveryClientOrSaysWhyNot) {
  std::map<std::string, std::unique_ptr<TimeTestServer>> servers;
  for (const auto& name : kClients) servers[name] = std::make_unique<TimeTestServer>();
  start();
  for (const auto& name : kClients) {
    console("time server " + name + " 127.0.0.1 " + std::to_string(servers[name]->port()));
    EXPECT_EQ(refused("time sync " + name), "time: " + name + " is off (time on " + name + ")\n");
  }
  for (const auto& name : kClients) console("time on " + name);
  frames(2);
  struct Case {
    const char* client;
    const char* says;
    bool answeredAtOnce;  // the query has run when the command returns
  };
  for (const Case& c : {Case{"FrameSyncTimeClient", "full sync requested; the worker runs it now", false},
                        Case{"FrameTimeSync2", "resync requested; the worker runs it now", false},
                        Case{"FrameTimeSync", "sync requested; the worker runs it now", false},
                        Case{"FrameTimeSync3", "awaited over the next frames", false},
                        Case{"NTPClient", "queried", true},
                        Case{"NtpTimeClient", "queried", true},
                        Case{"NtpTimeManager", "query started off the main thread", false},
                        Case{"TestScript", "queried", true}}) {
    SCOPED_TRACE(c.client);
    const std::string name = c.client;
    TimeTestServer& server = *servers[name];
    // What the client sent at its start has arrived.
    ASSERT_TRUE(framesUntil([&] { return name == "NTPClient" || server.requestCount() > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::size_t before = server.requestCount();
    const std::string printed = console("time sync " + name);
    EXPECT_EQ(printed.rfind(name + ": ", 0), 0u) << printed;
    EXPECT_NE(printed.substr(0, printed.find('\n')).find(c.says), std::string::npos) << printed;
    EXPECT_NE(printed.find("\n" + name + " on, server 127.0.0.1:" + std::to_string(server.port())), std::string::npos) << printed;
    if (c.answeredAtOnce) {
      EXPECT_EQ(server.requestCount(), before + 1);
    } else {
      EXPECT_TRUE(framesUntil([&] { return server.requestCount() > before; }));
    }
  }
  EXPECT_NE(console("time").find("TestScript on, server 127.0.0.1:" + std::to_string(servers["TestScript"]->port())), std::string::npos);
}

// Under TSan this also shows that each setting a worker reads is handed over, not written beside it.
TEST_F(TimeSyncConsoleThreaded, TheWorkersTakeANewServerWhileTheyRun) {
  TimeTestServer first, second;
  start();
  const std::string firstPort = std::to_string(first.port()), secondPort = std::to_string(second.port());
  for (const char* name : {"FrameSyncTimeClient", "FrameTimeSync2", "FrameTimeSync"}) {
    SCOPED_TRACE(name);
    const std::string client = name;
    console("time server " + client + " 127.0.0.1 " + firstPort);
    console("time on " + client);
    const std::size_t firstBefore = first.requestCount();
    ASSERT_TRUE(framesUntil([&] { return first.requestCount() > firstBefore; }));
    // Changed back and forth while the worker runs its exchanges; the last one stands.
    const std::size_t secondBefore = second.requestCount();
    for (int i = 0; i < 20; ++i) {
      console("time server " + client + " 127.0.0.1 " + (i % 2 == 0 ? secondPort : firstPort));
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    console("time server " + client + " 127.0.0.1 " + secondPort);
    EXPECT_TRUE(framesUntil([&] { return second.requestCount() > secondBefore; }));
    EXPECT_NE(console("time").find(client + " on, server 127.0.0.1:" + secondPort), std::string::npos);
    console("time off " + client);
  }
  // Discovery switched on, and aimed at the second server, while the worker runs.
  console("time on FrameSyncTimeClient");
  console("time discover FrameSyncTimeClient on 127.0.0.1");
  const auto discoveries = [&] {
    const auto all = second.requests();
    return std::count_if(all.begin(), all.end(), [](const TimeTestServer::Request& r) { return r.bytes.size() == 4 && r.bytes[1] == 0x03; });
  };
  EXPECT_TRUE(framesUntil([&] { return discoveries() > 0; }));
  console("time discover FrameSyncTimeClient off");
  frames(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  frames(1);
  const auto counted = discoveries();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  frames(1);
  EXPECT_EQ(discoveries(), counted) << "discovery stays off";
}

}  // namespace
