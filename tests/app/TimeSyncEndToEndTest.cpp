// The time clients in the running application, turned on and pointed at servers from the console.
#include <gtest/gtest.h>

#include <string>

#include "tests/peers/ChronyServer.h"
#include "tests/peers/TimeTestServer.h"
#include "tests/support/AppProcess.h"
#include "tests/support/TempDir.h"

using namespace testing_support;

namespace {

// Runs the application once with a script that turns on three time clients against two local
// servers, then judges the run from its printed output, its errors and the server's request count.
// The order of the script matters: `time` prints the untouched state first, each client gets its
// server before it is turned on, and the wait leaves time to sync before the state is shown.
TEST(TimeSyncEndToEndTest, ClientsTurnedOnFromTheConsoleSyncWithTheirServers) {
  TimeTestServer server;
  server.setOffsetTicks(5 * 10'000'000LL);
  ChronyServer chrony;
  ASSERT_TRUE(chrony.ready()) << chrony.error();
  TempDir dir;
  const std::string port = std::to_string(server.port());
  writeFile(dir / "script.txt",
            "time\n"
            "time server FrameSyncTimeClient 127.0.0.1 " + port + "\n"
            "time on FrameSyncTimeClient\n"
            "time server FrameTimeSync2 127.0.0.1 " + port + "\n"
            "time on FrameTimeSync2\n"
            "time server NtpTimeClient 127.0.0.1 " + std::to_string(chrony.port()) + "\n"
            "time on NtpTimeClient\n"
            "time server NtpTimeClient 127.0.0.1 0\n"
            "wait 3\n"
            "show time\n"
            "show Canvas/TimeSync/FrameSyncTimeClient\n"
            "time off FrameSyncTimeClient\n"
            "quit\n");
  const AppResult r = runApp({"--data-dir", (dir / "data").string(), "--storage-root", (dir / "sdcard").string(), "--no-stdin", "--script",
                              (dir / "script.txt").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Comes from the first `time`, before the script gives this client another server.
  EXPECT_NE(r.out.find("FrameSyncTimeClient off, server 127.0.0.1:6666, not synced"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("FrameSyncTimeClient on, server 127.0.0.1:" + port + ", synced"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("FrameTimeSync2 on, server 127.0.0.1:" + port + ", synced"), std::string::npos) << r.out;
  // The later command with port 0 is refused and must leave this client on its earlier port; the
  // exit code stays 0 all the same.
  EXPECT_NE(r.out.find("NtpTimeClient on, server 127.0.0.1:" + std::to_string(chrony.port()) + ", synced"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("NTPClient off"), std::string::npos);
  EXPECT_NE(r.err.find("time: the port must be a whole number from 1 to 65535, not \"0\""), std::string::npos) << r.err;
  // The panel shows the same state as the console.
  EXPECT_NE(r.out.find("Canvas/TimeSync/FrameSyncTimeClient/Status text: FrameSyncTimeClient on"), std::string::npos) << r.out;
  // Two clients point at this server, so one request from each makes 2; repeated requests are
  // allowed.
  EXPECT_GE(server.requestCount(), 2u);
}

}  // namespace
