// The UDP sender against a real receiver on 127.0.0.1: one record per datagram, byte for byte, the
// stream's lifecycle, the edit rules of the address and port fields, and the first-datagram report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"
#include "tests/tracking/UdpTestReceiver.h"
#include "tracking/UDPJsonSender.h"

using namespace testing_support;

namespace {

class UDPJsonSenderTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    sender = &scene().create("UDPJsonSender").addComponent<UDPJsonSender>();
    sender->port = receiver.port();
  }

  int count(engine::LogType type, const std::string& part) {
    int n = 0;
    for (const auto& m : logged())
      if (m.type == type && m.text.find(part) != std::string::npos) ++n;
    return n;
  }

  UdpTestReceiver receiver;
  UDPJsonSender* sender = nullptr;
};

TEST_F(UDPJsonSenderTest, TheDefaultTargetIsTheLoopbackAtPort8888) {
  UDPJsonSender fresh;
  EXPECT_EQ(fresh.pcIP, "127.0.0.1");
  EXPECT_EQ(fresh.port, 8888);
  EXPECT_FALSE(fresh.isSend());
}

TEST_F(UDPJsonSenderTest, EachRecordIsOneDatagramByteForByte) {
  sender->StartSend();
  EXPECT_TRUE(loggedContains("[UDP] StartSend 成功 → 127.0.0.1:" + std::to_string(receiver.port()), engine::LogType::Info));
  const std::vector<std::string> records = {
      "{\"frameSeq\":0,\"RobotType\":\"Adam_U\"}",
      "{\"sn\":\"追踪器-ü\"}",  // multi-byte UTF-8 goes out as it is
      std::string(60000, 'x'),
  };
  for (const auto& r : records) sender->SendDataFromStringBuilder(r);
  for (const auto& r : records) {
    const auto got = receiver.receive();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, r);
  }
  EXPECT_EQ(sender->totalSent(), 3);
  EXPECT_EQ(count(engine::LogType::Info, "[UDP] 首帧发送成功 (35 bytes → 127.0.0.1:"), 1);
  EXPECT_EQ(count(engine::LogType::Info, "首帧发送成功"), 1);
}

TEST_F(UDPJsonSenderTest, NothingIsSentOrLoggedWhileStopped) {
  sender->SendDataFromStringBuilder("{\"a\":1}");
  sender->StartSend();
  sender->SendDataFromStringBuilder("");  // an empty builder sends nothing
  sender->StopSend();
  clearLog();
  sender->SendDataFromStringBuilder("{\"a\":2}");
  sender->SendDataToServer("{\"a\":3}");
  const std::uint8_t bytes[] = {'x'};
  sender->SendDataFromBuffer(bytes, 1);
  EXPECT_FALSE(receiver.receive(100).has_value());
  EXPECT_TRUE(logged().empty());
}

TEST_F(UDPJsonSenderTest, TheOtherTwoSendsGoOutToo) {
  sender->StartSend();
  sender->SendDataToServer("hello");
  const std::uint8_t bytes[] = {1, 2, 3, 4};
  sender->SendDataFromBuffer(bytes, 3);
  sender->SendDataFromBuffer(bytes, 0);
  EXPECT_EQ(receiver.receive().value_or(""), "hello");
  EXPECT_EQ(receiver.receive().value_or(""), std::string("\x01\x02\x03"));
  EXPECT_FALSE(receiver.receive(50).has_value());
  EXPECT_THROW(sender->SendDataFromBuffer(bytes, 5), std::out_of_range);
}

TEST_F(UDPJsonSenderTest, TargetsThatCannotBeParsedLeaveTheStreamStopped) {
  struct Case {
    std::string address;
    int port;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"", 8888, "An invalid IP address was specified."},
      {"localhost", 8888, "An invalid IP address was specified."},
      {"garbage!", 8888, "An invalid IP address was specified."},
      {"127.0.0.256", 8888, "An invalid IP address was specified."},
      {std::string("127.0.0.1\0x", 11), 8888, "An invalid IP address was specified."},
      {"127.0.0.1", 65536, "Specified argument was out of the range of valid values. (Parameter 'port')"},
      {"127.0.0.1", 70000, "Specified argument was out of the range of valid values. (Parameter 'port')"},
      {"127.0.0.1", -1, "Specified argument was out of the range of valid values. (Parameter 'port')"},
      // No datagram can be sent to port 0: every tick would fail.
      {"127.0.0.1", 0, "Specified argument was out of the range of valid values. (Parameter 'port')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address + ":" + std::to_string(c.port));
    clearLog();
    sender->pcIP = c.address;
    sender->port = c.port;
    sender->StartSend();
    EXPECT_FALSE(sender->isSend());
    EXPECT_TRUE(loggedContains("[UDP] StartSend 失败 (" + c.address + ":" + std::to_string(c.port) + "): " + c.why,
                               engine::LogType::Error));
    sender->SendDataFromStringBuilder("{}");
  }
  // 70000 would be 4464 if it were cut to 16 bits: nothing may arrive anywhere.
  EXPECT_FALSE(receiver.receive(50).has_value());
}

TEST_F(UDPJsonSenderTest, AnIPv6TargetGetsASocketOfItsFamily) {
  const int probe = ::socket(AF_INET6, SOCK_DGRAM, 0);
  if (probe < 0) GTEST_SKIP() << "no IPv6 on this machine";
  ::close(probe);
  sender->pcIP = "::1";
  sender->StartSend();
  EXPECT_TRUE(sender->isSend());
  EXPECT_TRUE(loggedContains("[UDP] StartSend 成功 → ::1:", engine::LogType::Info));
}

TEST_F(UDPJsonSenderTest, EditingTheAddressAlwaysStopsTheStream) {
  sender->StartSend();
  sender->OnIPInputEndEdit("127.0.0.1");
  EXPECT_FALSE(sender->isSend());
  sender->SendDataFromStringBuilder("{\"after\":\"edit\"}");
  EXPECT_FALSE(receiver.receive(50).has_value());
  EXPECT_EQ(sender->pcIP, "127.0.0.1");
  sender->OnIPInputEndEdit("not an address");
  EXPECT_EQ(sender->pcIP, "not an address");
}

TEST_F(UDPJsonSenderTest, ThePortFieldTakesOnlyWholeNumbers) {
  struct Case {
    const char* text;
    bool taken;
    int port;
  };
  const Case cases[] = {
      {"9000", true, 9000},    {" 9001 ", true, 9001},         {"+9002", true, 9002},
      {"-5", true, -5},        {"70000", true, 70000},         {"2147483647", true, 2147483647},
      {"", false, 0},          {"90a", false, 0},              {"9.0", false, 0},
      {"2147483648", false, 0}, {"+-1", false, 0},             {"0x10", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    sender->port = receiver.port();
    sender->StartSend();
    ASSERT_TRUE(sender->isSend());
    sender->OnPortInputEndEdit(c.text);
    EXPECT_EQ(sender->isSend(), !c.taken);
    EXPECT_EQ(sender->port, c.taken ? c.port : receiver.port());
    sender->SendDataFromStringBuilder("{\"edit\":1}");
    EXPECT_EQ(receiver.receive(c.taken ? 30 : 1000).has_value(), !c.taken);
  }
}

TEST_F(UDPJsonSenderTest, APortOutsideTheRangeIsTakenAndTheNextStartFails) {
  sender->OnPortInputEndEdit("70000");
  EXPECT_EQ(sender->port, 70000);
  sender->StartSend();
  EXPECT_FALSE(sender->isSend());
  EXPECT_TRUE(loggedContains("[UDP] StartSend 失败 (127.0.0.1:70000): ", engine::LogType::Error));
}

TEST_F(UDPJsonSenderTest, SendFailuresAreLoggedUntilTheFirstDatagramGoesOutThenDroppedSilently) {
  sender->StartSend();
  // Larger than any UDP datagram yet within the send buffer: the socket refuses it.
  const std::string tooBig(65520, 'x');
  sender->SendDataFromStringBuilder(tooBig);
  sender->SendDataFromStringBuilder(tooBig);
  EXPECT_EQ(count(engine::LogType::Error, "[UDP] 首帧发送失败: MessageSize"), 2);
  sender->SendDataFromStringBuilder("{\"ok\":1}");
  EXPECT_EQ(count(engine::LogType::Info, "首帧发送成功 (8 bytes"), 1);
  clearLog();
  sender->SendDataFromStringBuilder(tooBig);
  EXPECT_TRUE(logged().empty());
  EXPECT_TRUE(sender->isSend());
  EXPECT_EQ(receiver.receive().value_or(""), "{\"ok\":1}");

  // Every start opens a new first-datagram report.
  sender->StartSend();
  sender->SendDataFromStringBuilder(tooBig);
  EXPECT_EQ(count(engine::LogType::Error, "首帧发送失败"), 1);
}

TEST_F(UDPJsonSenderTest, ARecordBeyondTheSendBufferIsRefusedWithAnError) {
  sender->StartSend();
  EXPECT_THROW(sender->SendDataFromStringBuilder(std::string(70000, 'x')), std::length_error);
  EXPECT_THROW(sender->SendDataToServer(std::string(65537, 'x')), std::length_error);
  EXPECT_FALSE(receiver.receive(50).has_value());
  EXPECT_TRUE(sender->isSend());
}

TEST_F(UDPJsonSenderTest, TheSendCountStartsOverEverySecond) {
  sender->StartSend();
  for (int i = 0; i < 5; ++i) sender->SendDataFromStringBuilder("{}");
  EXPECT_EQ(sender->sendCount(), 5);
  frames(59, 1.0 / 60.0);
  EXPECT_EQ(sender->sendCount(), 5);
  frames(2, 1.0 / 60.0);
  EXPECT_EQ(sender->sendCount(), 0);
  EXPECT_EQ(sender->totalSent(), 5);
}

TEST_F(UDPJsonSenderTest, DestroyingTheSenderStopsTheStream) {
  sender->StartSend();
  EXPECT_EQ(UDPJsonSender::Ins, sender);
  scene().destroy(sender->object());
  frames(1);
  EXPECT_EQ(UDPJsonSender::Ins, nullptr);
}

TEST_F(UDPJsonSenderTest, OperationsAreReachableByName) {
  auto& ops = engine::Operations::instance();
  std::vector<std::string> none;
  std::vector<std::string> address{"127.0.0.1"};
  std::vector<std::string> port{std::to_string(receiver.port())};
  ops.call(*sender, "OnIPInputEndEdit", address);
  ops.call(*sender, "OnPortInputEndEdit", port);
  ops.call(*sender, "StartSend", none);
  std::vector<std::string> text{"by name"};
  ops.call(*sender, "SendDataToServer", text);
  EXPECT_EQ(receiver.receive().value_or(""), "by name");
  ops.call(*sender, "StopSend", none);
  EXPECT_FALSE(sender->isSend());
}

}  // namespace
