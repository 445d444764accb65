// The signalling client against the relay stand-in on loopback: the exchange byte for byte, and
// what the client does when the relay answers 404, 410 or 500, stalls, or sends what is not JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream/SignalingClient.h"
#include "tests/stream/StreamTestSupport.h"
#include "tests/support/SignalingRelay.h"

using namespace ZEDStreaming;
using namespace stream_testing;
using testing_support::SignalingRelay;
using Json = nlohmann::ordered_json;
using Exchange = SignalingRelay::Exchange;

namespace {

// The fixture runs a real SignalingClient against an in-process relay on loopback, and the tests
// judge the client from both ends. What the client raises is written as text into one ordered
// list, and what it sends is read from the relay's transcript. Tests script, stall or inject relay
// replies, then run frames until a condition holds, because requests complete in real time while
// the client's timers count game time. The relay's clock is fixed at kRelayNowMs, so message ages
// and poll times come out as exact numbers.
class SignalingClientThreaded : public StreamFixture {
 protected:
  void SetUp() override {
    StreamFixture::SetUp();
    relay.setClock([] { return kRelayNowMs; });
    relay.start();
    SignalingClient::SetUtcTicksSource(pinnedTicks);
    client = &scene().create("Signaling").addComponent<SignalingClient>();
    // The port is asked for after start(), so the client is given the one the relay really listens
    // on.
    client->SetServer("127.0.0.1", relay.port());
    client->connectionId = "zed-relay";
    client->requestTimeout = 2;
    client->OnSenderConnected.addListener([this] { events.push_back("sender connected"); });
    client->OnSenderDisconnected.addListener([this] { events.push_back("sender disconnected"); });
    client->OnSdpReceived.addListener([this](const RTCSessionDescription& d) { events.push_back("sdp " + d.sdp); });
    client->OnIceReceived.addListener([this](const RTCIceCandidate& c) {
      // An absent mid prints as "-" and an absent index as -1, so the text tells a missing field
      // from an empty or zero one.
      events.push_back("ice " + c.candidate + " " + c.sdpMid.value_or("-") + " " + std::to_string(c.sdpMLineIndex.value_or(-1)));
    });
    client->OnError.addListener([this](const std::string& e) { events.push_back("error " + e); });
  }
  // The engine side stops before the relay it talks to, and the base teardown comes last.
  void TearDown() override {
    stop();
    relay.stop();
    StreamFixture::TearDown();
  }

  // Matches by the start of the target, so "/signaling" also counts "/signaling/connection" and
  // "/signaling/candidate". One complete connect therefore gives 2 for PUT "/signaling", and one
  // complete disconnect gives 2 for DELETE. Pass "/signaling?" to count polls alone.
  std::size_t count(const std::string& method, const std::string& targetStart) {
    std::size_t n = 0;
    for (const Exchange& e : relay.transcript())
      if (e.method == method && e.target.starts_with(targetStart)) ++n;
    return n;
  }
  // The number is a total over the transcript, not a count from this call on; polls made earlier
  // are included until the transcript is cleared.
  bool polled(std::size_t times) {
    return runUntil([&] { return count("GET", "/signaling?") >= times; });
  }
  void connectAndPoll() {
    client->Connect();
    ASSERT_TRUE(polled(1));
    ASSERT_EQ(client->State(), SignalingState::Connected);
  }

  SignalingRelay relay;
  // Owned by the scene object it was added to; the fixture only borrows it.
  SignalingClient* client = nullptr;
  std::vector<std::string> events;
};

TEST_F(SignalingClientThreaded, TheWholeExchangeGoesOutByteForByteInOrder) {
  connectAndPoll();
  relay.inject("session-1", Json{{"type", "offer"}, {"sdp", "v=0\r\n"}, {"datetime", std::to_string(kRelayNowMs)}});
  relay.inject("session-1", Json{{"type", "candidate"}, {"candidate", "candidate:1 1 UDP 1 10.0.0.5 5000 typ host"},
                                 {"sdpMid", "video0"}, {"sdpMLineIndex", 1}, {"datetime", std::to_string(kRelayNowMs)}});
  // Two messages give three events: the first message from a sender also announces that sender,
  // before its own event is raised.
  ASSERT_TRUE(runUntil([&] { return events.size() >= 3; }));
  EXPECT_EQ(events, (std::vector<std::string>{"sender connected", "sdp v=0\r\n",
                                              "ice candidate:1 1 UDP 1 10.0.0.5 5000 typ host video0 1"}));
  EXPECT_EQ(client->LastPollTime(), kRelayNowMs);

  client->SendSdp({RTCSdpType::Answer, "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\n"});
  // This candidate has neither mid nor index, and must go out with "sdpMid":"" and
  // "sdpMLineIndex":0; the next one has both set.
  client->SendIce({"candidate:2 1 UDP 2 10.0.0.6 6000 typ host", std::nullopt, std::nullopt});
  client->SendIce({"candidate:3 1 UDP 3 10.0.0.6 6001 typ host", "0", 0});
  // Both candidates must have reached the relay before Disconnect, otherwise the order of the last
  // requests would not be settled.
  ASSERT_TRUE(runUntil([&] { return count("POST", "/signaling/candidate") == 2; }));
  client->Disconnect();
  ASSERT_TRUE(runUntil([&] { return count("DELETE", "/signaling") == 2; }));
  EXPECT_EQ(client->State(), SignalingState::Disconnected);

  std::vector<Exchange> sent;
  // Polls are left out because their number depends on timing; the other requests have a fixed
  // order.
  for (const Exchange& e : relay.transcript())
    if (e.method != "GET") sent.push_back(e);
  // Columns are method, target, session id, content type and body. The first request has no
  // session id because its reply is what supplies one.
  const std::vector<std::vector<std::string>> expected = {
      {"PUT", "/signaling", "", "application/json", ""},
      {"PUT", "/signaling/connection", "session-1", "application/json", R"({"connectionId":"zed-relay","polite":false})"},
      {"POST", "/signaling/answer", "session-1", "application/json",
       "{\"connectionId\":\"zed-relay\",\"sdp\":\"v=0\\r\\no=- 1 1 IN IP4 0.0.0.0\\r\\n\",\"type\":\"answer\",\"polite\":false}"},
      {"POST", "/signaling/candidate", "session-1", "application/json",
       R"({"connectionId":"zed-relay","candidate":"candidate:2 1 UDP 2 10.0.0.6 6000 typ host","sdpMid":"","sdpMLineIndex":0})"},
      {"POST", "/signaling/candidate", "session-1", "application/json",
       R"({"connectionId":"zed-relay","candidate":"candidate:3 1 UDP 3 10.0.0.6 6001 typ host","sdpMid":"0","sdpMLineIndex":0})"},
      {"DELETE", "/signaling/connection", "session-1", "application/json", R"({"connectionId":"zed-relay"})"},
      {"DELETE", "/signaling", "session-1", "", ""},
  };
  ASSERT_EQ(sent.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i].method, expected[i][0]);
    EXPECT_EQ(sent[i].target, expected[i][1]);
    EXPECT_EQ(sent[i].sessionId, expected[i][2]);
    EXPECT_EQ(sent[i].contentType, expected[i][3]);
    EXPECT_EQ(sent[i].body, expected[i][4]);
  }
  // The polls carry the session and the relay's time from the reply before.
  const auto all = relay.transcript();
  // Entries 0 and 1 are the two PUTs that set up the session and the connection, so entry 2 is the
  // first poll.
  EXPECT_EQ(all[2].target, "/signaling?fromtime=0");
  EXPECT_EQ(all[2].sessionId, "session-1");
  bool movedOn = false;
  for (const Exchange& e : all) movedOn |= e.target == "/signaling?fromtime=" + std::to_string(kRelayNowMs);
  EXPECT_TRUE(movedOn);
  EXPECT_TRUE(runUntil([&] { return client->StatusMessage() == "Disconnected"; }));
}

TEST_F(SignalingClientThreaded, MessagesOlderThanThirtySecondsAreDroppedAndConnectIsAnnouncedOnce) {
  connectAndPoll();
  const auto at = [](std::int64_t ms) { return std::to_string(ms); };
  // The age limit is inclusive: 30001 ms is dropped here, while exactly 30000 ms in the next
  // message still gets through.
  relay.inject("session-1", Json{{"type", "candidate"}, {"candidate", "stale"}, {"datetime", at(kRelayNowMs - 30001)}});
  relay.inject("session-1", Json{{"type", "candidate"}, {"candidate", "edge"}, {"sdpMLineIndex", 0}, {"datetime", at(kRelayNowMs - 30000)}});
  // The sender is already announced by the "edge" candidate, so this connect must add no event.
  // Only the connect that follows the disconnect is announced again.
  relay.inject("session-1", Json{{"type", "connect"}, {"datetime", "not a number"}});
  relay.inject("session-1", Json{{"type", "disconnect"}});
  relay.inject("session-1", Json{{"type", "connect"}});
  relay.inject("session-1", Json{{"type", ""}});
  relay.inject("session-1", Json{{"type", "error"}, {"message", "relay says no"}});
  relay.inject("session-1", Json{{"type", "whatever"}});
  ASSERT_TRUE(runUntil([&] { return events.size() >= 5; }));
  // The wait above ends at the fifth event; these extra frames let an unwanted sixth, such as one
  // from the unknown type, show up before the comparison.
  frames(5);
  // The two spaces in "ice edge  0" are an empty mid: a candidate without "sdpMid" arrives with an
  // empty string, not with no value, which would print "-".
  EXPECT_EQ(events, (std::vector<std::string>{"sender connected", "ice edge  0", "sender disconnected", "sender connected",
                                              "error relay says no"}))
      << "the implied connect comes before the candidate; a stale one raises nothing";
}

TEST_F(SignalingClientThreaded, AnExpiredSessionIsMadeAgainAndPolledAtOnceFromZero) {
  for (const int code : {404, 410}) {
    SCOPED_TRACE(code);
    relay.clearTranscript();
    client->Disconnect();
    // Set after Disconnect, which ends automatic reconnecting, as a later test shows; the second
    // round depends on it being on again.
    client->autoReconnect = true;
    connectAndPoll();
    const std::string session = relay.transcript()[1].sessionId;
    relay.scriptNext("GET", "/signaling", code, "");
    // The poll after the scripted one runs from 0 on the new session.
    ASSERT_TRUE(runUntil([&] { return count("PUT", "/signaling/connection") == 2 && count("GET", "/signaling?") >= 3; }));
    // Without the previous round's teardown, which may land in this round's transcript.
    std::vector<Exchange> t;
    for (const Exchange& e : relay.transcript())
      if (e.method != "DELETE") t.push_back(e);
    std::vector<std::string> steps;
    // Expected order: 0 and 1 create session and connection, 2 polls from 0, 3 is the poll
    // answered with the scripted code, 4 and 5 create both again, 6 polls from 0.
    for (const Exchange& e : t) steps.push_back(e.method + " " + e.target + " " + std::to_string(e.status));
    ASSERT_GE(steps.size(), 6u);
    EXPECT_EQ(steps[3], "GET /signaling?fromtime=" + std::to_string(kRelayNowMs) + " " + std::to_string(code));
    EXPECT_EQ(steps[4], "PUT /signaling 200");
    EXPECT_EQ(steps[5], "PUT /signaling/connection 200");
    EXPECT_EQ(t[6].target, "/signaling?fromtime=0");
    EXPECT_NE(t[6].sessionId, session);
    EXPECT_EQ(client->State(), SignalingState::Connected);
    EXPECT_EQ(client->StatusMessage(), "Session recreated, waiting for sender...");
  }
}

TEST_F(SignalingClientThreaded, AServerErrorOrABadReplyKeepsTheSessionAndPollsAgainAfterTheInterval) {
  connectAndPoll();
  relay.scriptNext("GET", "/signaling", 500, "{}");
  relay.scriptNext("GET", "/signaling", 200, "this is not JSON");
  // Five polls are the first good one, the 500, the reply that is not JSON, and two more that show
  // polling went on.
  ASSERT_TRUE(polled(5));
  const auto t = relay.transcript();
  for (std::size_t i = 2; i < t.size(); ++i) EXPECT_EQ(t[i].sessionId, "session-1");
  // Two is the count for a single session, since the prefix takes in the connection request as
  // well.
  EXPECT_EQ(count("PUT", "/signaling"), 2u) << "no new session";
  EXPECT_EQ(client->State(), SignalingState::Connected);
  EXPECT_GE(countLogged("[Signaling] Poll failed: HTTP/1.1 500", engine::LogType::Warning), 1);
}

TEST_F(SignalingClientThreaded, PollsAreSpacedByTheIntervalOfGameTime) {
  client->pollInterval = 1.0f;
  connectAndPoll();
  // With frames of 0.1 s game time, the next poll is due ten frames later.
  const std::size_t before = count("GET", "/signaling?");
  // Eight frames make 0.8 s of game time, short of the 1 s interval. The real pause gives a poll
  // sent too early time to reach the transcript, so the unchanged count means something.
  for (int i = 0; i < 8; ++i) {
    frames(1, 0.1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(count("GET", "/signaling?"), before);
  ASSERT_TRUE(runUntil([&] { return count("GET", "/signaling?") > before; }, 30, 0.1));
}

struct FailureCase {
  const char* name;
  const char* method;
  const char* path;
  int status;  // 0: stall
  const char* body;
  // Compared as the start of the status text, because what follows the colon for a stalled request
  // is not fixed here.
  const char* error;
  // True where the session already existed when the connect failed, so the client has to delete
  // it.
  bool sessionGivenBack;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class SignalingFailures : public SignalingClientThreaded, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SignalingFailures, AFailedConnectIsAnErrorWithAReconnectLater) {
  const FailureCase& c = GetParam();
  client->reconnectDelay = 3;
  // Shorter than the fixture's 2 s, so the stalled cases fail sooner.
  client->requestTimeout = 1;
  if (c.status == 0) relay.stallNext(c.method, c.path);
  else relay.scriptNext(c.method, c.path, c.status, c.body);
  client->Connect();
  ASSERT_TRUE(runUntil([&] { return client->State() == SignalingState::Error; }));
  EXPECT_TRUE(client->StatusMessage().starts_with(c.error)) << client->StatusMessage();
  EXPECT_TRUE(loggedContains(std::string("[Signaling] ") + c.error, engine::LogType::Error));
  relay.release();
  if (c.sessionGivenBack) {
    ASSERT_TRUE(runUntil([&] { return count("DELETE", "/signaling") == 1; }));
    EXPECT_EQ(relay.transcript().back().sessionId, "session-1");
    // The delete counted above matches by prefix; zero here proves it was for the session, not for
    // a connection that was never made.
    EXPECT_EQ(count("DELETE", "/signaling/connection"), 0u);
  }
  // The reconnect comes after reconnectDelay of game time, and then succeeds.
  const std::size_t creations = count("PUT", "/signaling");
  // 120 frames are meant as two seconds at 60 a second, inside the 3 s delay, so no new PUT may
  // appear yet. The scripted failure applied to one request only, so the later attempt succeeds.
  frames(60 * 2);
  EXPECT_EQ(count("PUT", "/signaling"), creations);
  ASSERT_TRUE(runUntil([&] { return client->State() == SignalingState::Connected; }));
  EXPECT_TRUE(loggedContains("[Signaling] Reconnecting...", engine::LogType::Info));
}

// Status 200 is not enough: a body that is not JSON, an empty id and an id holding a line break
// all count as invalid. A 400 fails even with a well-formed body. Names become part of the test
// names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignalingFailures,
    ::testing::Values(
        FailureCase{"SessionServerError", "PUT", "/signaling", 500, "", "Session creation failed: HTTP/1.1 500", false},
        FailureCase{"SessionStall", "PUT", "/signaling", 0, "", "Session creation failed: ", false},
        FailureCase{"SessionNotJson", "PUT", "/signaling", 200, "<html>", "Invalid session response", false},
        FailureCase{"SessionEmptyId", "PUT", "/signaling", 200, R"({"sessionId":""})", "Invalid session response", false},
        FailureCase{"SessionIdWithLineBreak", "PUT", "/signaling", 200, "{\"sessionId\":\"a\\r\\nX-Evil: 1\"}",
                    "Invalid session response", false},
        FailureCase{"SessionBadRequest", "PUT", "/signaling", 400, "", "Session creation failed: HTTP/1.1 400", false},
        FailureCase{"ConnectionRefused", "PUT", "/signaling/connection", 400, R"({"connectionId":"zed-relay"})",
                    "Connection creation failed: HTTP/1.1 400", true},
        FailureCase{"ConnectionNotFound", "PUT", "/signaling/connection", 404, "", "Connection creation failed: HTTP/1.1 404", true},
        FailureCase{"ConnectionStall", "PUT", "/signaling/connection", 0, "", "Connection creation failed: ", true}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(SignalingClientThreaded, DisconnectWhileTheSessionIsBeingMadeSendsNothingMore) {
  relay.stallNext("PUT", "/signaling");
  client->Connect();
  // The relay records a stalled request on arrival, so a non-empty transcript means the PUT is
  // under way but unanswered.
  ASSERT_TRUE(runUntil([&] { return !relay.transcript().empty(); }));
  client->Disconnect();
  EXPECT_EQ(client->State(), SignalingState::Disconnected);
  relay.release();
  for (int i = 0; i < 20; ++i) {
    frames(10, 0.5);  // well past the reconnect delay
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The one entry is the stalled PUT; its late answer must lead to no connection request, poll or
  // delete.
  EXPECT_EQ(relay.transcript().size(), 1u);
  EXPECT_EQ(client->State(), SignalingState::Disconnected);
}

TEST_F(SignalingClientThreaded, AfterTheUsersDisconnectErrorsNoLongerReconnect) {
  connectAndPoll();
  client->Disconnect();
  relay.scriptNext("PUT", "/signaling", 500, "");
  // Connecting again by hand does not turn automatic reconnecting back on, so the scripted 500
  // leaves the client in Error.
  client->Connect();
  ASSERT_TRUE(runUntil([&] { return client->State() == SignalingState::Error; }));
  frames(60 * 10);
  EXPECT_EQ(client->State(), SignalingState::Error);
  EXPECT_FALSE(loggedContains("[Signaling] Reconnecting..."));
}

TEST_F(SignalingClientThreaded, NothingIsPostedWithoutASession) {
  client->SendIce({"candidate:1", std::nullopt, std::nullopt});
  client->SendSdp({RTCSdpType::Answer, "v=0"});
  frames(10);
  EXPECT_TRUE(relay.transcript().empty());
}

TEST(SignalingClientServerUrl, TheAddressIsSplitIntoHostAndPortAsWritten) {
  struct Case {
    const char* url;
    const char* host;
    int port;
  };
  // Only the scheme is stripped and the rest is split at colons. "relay:7000/path" falls back to
  // 8888 because "7000/path" is not wholly a number, and "pc:1:2" takes the second piece, 1.
  for (const Case& c : {Case{"http://10.1.2.3:9000", "10.1.2.3", 9000}, Case{"https://relay:7000/path", "relay", 8888},
                        Case{"ws://pc-host", "pc-host", 8888}, Case{"wss://pc:1:2", "pc", 1},
                        Case{"10.0.0.9:abc", "10.0.0.9", 8888}}) {
    // A new client for each case, so a port left by the case before cannot pass for the default.
    SignalingClient client;
    client.SetServerUrl(c.url);
    EXPECT_EQ(client.serverHost, c.host) << c.url;
    EXPECT_EQ(client.serverPort, c.port) << c.url;
    EXPECT_EQ(client.ServerUrl(), std::string(c.host) + ":" + std::to_string(c.port));
  }
}

}  // namespace
