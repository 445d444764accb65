// The stored settings end to end: what the operator types and what a previous start left in
// preferences.json, through a real start of the application.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "tests/support/AppProcess.h"
#include "tests/support/TempDir.h"

using namespace testing_support;

namespace {

// Runs the application once on the given folder and returns its exit code and both outputs. The
// log level is appended to the arguments of scriptedStart, and both tests search r.err for
// warnings and for text that must be absent.
AppResult runWithScript(const TempDir& dir, const std::string& script) {
  auto args = scriptedStart(dir, script);
  args.insert(args.end(), {"--log-level", "warning"});
  return runApp(args);
}

// Two refusals, each followed by a command that must still work. The refused id precedes a connect
// to port 2, so a stored port of 1 would show that the refused attempt had left something behind.
TEST(SettingsEndToEndTest, TypedTextThatIsNoUtf8IsRefusedAndLaterSettingsAreStillStored) {
  // Nothing listens on ports 1 and 2 of the loopback: the connection attempts fail at once.
  TempDir dir;
  // The byte 0xff can occur nowhere in UTF-8, so one such byte spoils the whole text. In "id\xff"
  // it is the third byte, which the message counts from one. The timeout is 300 nines and an x,
  // 301 bytes in all.
  const AppResult r = runWithScript(dir,
                                    "stream connect 127.0.0.1 1 id\xff\n"
                                    "show Canvas/Stream/Status\n"
                                    "stream connect 127.0.0.1 2 zed-relay-2\n"
                                    "type Canvas/Settings/FtpUser u\xff\n"
                                    "press Canvas/Settings/SetConnection\n"
                                    "stream set timeout " + std::string(300, '9') + "x\n"
                                    "quit\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("[ZEDStreamReceiverUI] The connection id \"id\xff\" is not UTF-8 text (byte 3); not connecting"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("Canvas/Stream/Status text: 连接 ID 不是有效的文本（UTF-8）"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("[ConnectionSettings] Not stored: FTP user name \"u\xff\""), std::string::npos) << r.err;
  // One refused field keeps the press of SetConnection from reporting anything as stored.
  EXPECT_EQ(r.err.find("[ConnectionSettings] Stored"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("[Exception]"), std::string::npos) << r.err;
  // A long value refused is quoted by its start and size.
  EXPECT_NE(r.err.find("stream: cannot set 'timeout' to '" + std::string(200, '9') + "... (301 bytes)'"), std::string::npos)
      << r.err;
  // The search is case-sensitive: the expected "Not stored" of the user name does not match this
  // lower-case text.
  EXPECT_EQ(r.err.find("not stored"), std::string::npos) << r.err;
  // A missing key yields the default given to value(), "" or 0, so a lost setting fails the
  // comparison below instead of throwing.
  const auto stored = nlohmann::json::parse(readFile(dir / "data" / "preferences.json"));
  EXPECT_EQ(stored.value("ZEDStream.ConnectionId", ""), "zed-relay-2");
  EXPECT_EQ(stored.value("ZEDStream.ServerPort", 0), 2);
}

TEST(SettingsEndToEndTest, ABadStoredValueCostsThatValueOnlyAndAPortOutOfRangeGivesTheDefault) {
  TempDir dir;
  // 4294967297 is 2^32 + 1, which cut to 32 bits would pass as port 1. 1e400 is beyond the largest
  // double, about 1.8e308, so it has no finite value to load. The good values stand before and
  // after the two bad ones, which shows that reading goes on past them.
  writeFile(dir / "data" / "preferences.json",
            R"({"ZEDStream.ServerIp": "127.0.0.7", "ZEDStream.ServerPort": 4294967297, "AvgNetworkDelay": 1e400,)"
            R"( "ZEDStream.ConnectionId": "relay-7"})");
  const AppResult r = runWithScript(dir, "show Canvas/Stream\nquit\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Canvas/Stream/ServerIp input: 127.0.0.7"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Canvas/Stream/ConnectionId input: relay-7"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Canvas/Stream/ServerPort input: 8888"), std::string::npos) << r.out;  // not port 1
  EXPECT_NE(r.err.find("preference \"AvgNetworkDelay\" dropped: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("preference \"ZEDStream.ServerPort\" holds 4294967297, out of range for this setting (1 to 65535)"),
            std::string::npos)
      << r.err;
}

}  // namespace
