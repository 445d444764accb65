// The `time` commands in the application's own scene, against the test time server on loopback:
// each command does what it says or says why not, and the clients' workers take what the console
// hands them while they run.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "engine/Preferences.h"
#include "tests/app/AppSceneFixture.h"
#include "tests/peers/TimeTestServer.h"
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
  // Steps frames (and real time) until the condition holds, for at most `seconds` of real time.
  bool framesUntil(const std::function<bool()>& condition, double seconds = 30.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      frames(1);
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
  }
};

TEST_F(TimeSyncConsoleThreaded, APortIsTheWholeWordANumberFrom1To65535) {
  start();
  for (const char* word : {"6666x", "0", "65536", "-1", "+6666", "6666.0", "0x1A0A", "99999999999"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(refused(std::string("time server NtpTimeClient 127.0.0.2 ") + word),
              std::string("time: the port must be a whole number from 1 to 65535, not \"") + word + "\"\n");
  }
  EXPECT_NE(console("time").find("NtpTimeClient off, server 127.0.0.1:123,"), std::string::npos) << "a refused command changes nothing";
  EXPECT_NE(console("time server NtpTimeClient 127.0.0.2 65535").find("server 127.0.0.2:65535,"), std::string::npos);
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

}  // namespace
