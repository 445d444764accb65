// The console families of the application's own scene quote a word of a command by its first 200
// bytes and its size, whether they refuse the command or report what it did: a 10 MB word typed or
// scripted is not echoed back whole.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/app/AppSceneFixture.h"

using namespace testing_support;

namespace {

class ConsoleQuotingEndToEndThreaded : public AppSceneFixture {};

TEST_F(ConsoleQuotingEndToEndThreaded, AHugeWordIsQuotedByItsStartAndSize) {
  start();
  const std::string huge(10485760, 'x');
  const std::string shown = std::string(200, 'x') + "... (10485760 bytes)";
  struct Row {
    std::string line;
    bool accepted;
    std::string printed;  // what it wrote, on standard output when accepted, else as its error
  };
  const Row rows[] = {
      {"time server NtpTimeClient " + huge, false, "time: a host name is at most 253 bytes, not \"" + shown + "\"\n"},
      {"time server TestScript " + huge + " 123", false, "time: a host name is at most 253 bytes, not \"" + shown + "\"\n"},
      {"time server NTPClient " + huge, false, "time: NTPClient takes an IP address, not \"" + shown + "\"\n"},
      {"time server NtpTimeClient 127.0.0.2 " + huge, false,
       "time: the port must be a whole number from 1 to 65535, not \"" + shown + "\"\n"},
      {"time on " + huge, false, "time: no client named " + shown + "\n"},
      {"time discover FrameSyncTimeClient on " + huge, false,
       "time: the broadcast address must be an IP address, not \"" + shown + "\"\n"},
      {"recognizer fail-create " + huge, true, "fail-create: " + shown + "\n"},
      {"point " + huge + " Canvas", false,
       "console: no ray interactor " + shown + " (head, left, right, lefthand, righthand or a path)\n"},
      {"point head " + huge, false, "console: no object at " + shown + "\n"},
      {"click " + huge, false, "console: no ray interactor " + shown + " (head, left, right, lefthand, righthand or a path)\n"},
      {"hold " + huge + " on", true, "hold " + shown + " on\n"},
      {"sim " + huge, false, "sim: unknown sim command '" + shown + "' (see help)\n"},
      {"sim controller " + huge + " on", false, "sim: '" + shown + "' is not left or right\n"},
      {"sim tracker " + huge + " on", false, "sim: no tracker '" + shown + "' (see show sim)\n"},
      {"sim body lost " + huge, false, "sim: '" + shown + "' is not a number from 0 to 1000000000\n"},
      {"panels page " + huge, false, "panels: no page " + shown + "\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.printed);
    std::ostringstream out, err;
    EXPECT_EQ(console_->execute(row.line, out, err), row.accepted);
    EXPECT_EQ((row.accepted ? out : err).str(), row.printed);
  }
  // A name as long as a resolver takes is kept (and shown as any long text is).
  const std::string longest = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." + std::string(61, 'd');
  const std::string state = console("time server NtpTimeClient " + longest);
  EXPECT_NE(state.find("server " + longest.substr(0, 200) + "... (253 bytes):123,"), std::string::npos) << state;
}

TEST_F(ConsoleQuotingEndToEndThreaded, WhatIsHeardIsQuotedByItsStartAndSize) {
  start();
  // The text reaches the speech service whole; only the console's echo of it is cut.
  const std::string heard(1000, 'y');
  frames(130);  // recognition starts 2 s after start-up
  std::ostringstream out, err;
  ASSERT_TRUE(console_->execute("say --partial " + heard, out, err)) << err.str();
  EXPECT_EQ(out.str(), "heard (partial): " + std::string(200, 'y') + "... (1000 bytes)\n");
}

}  // namespace
