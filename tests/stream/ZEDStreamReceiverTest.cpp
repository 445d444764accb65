// The receiver against a scripted WebRTC stack: the candidate filter, the inline candidates, the
// fit, the offer handling, the statistics line and the recovery state machine, on the test
// driver's clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "stream/LocalAddress.h"
#include "stream/SignalingClient.h"
#include "stream/ZEDStreamReceiver.h"
#include "tests/stream/ScriptedPeerConnection.h"
#include "tests/support/EngineFixture.h"

using namespace ZEDStreaming;
using namespace stream_testing;
using engine::LogType;

namespace {

TEST(ZEDStreamReceiverFilter, CandidatesAreKeptWhenTheyCanBeReachedFromHere) {
  struct Case {
    const char* own;
    const char* candidate;
    bool kept;
  };
  const Case cases[] = {
      {"192.168.1.20", "", false},
      {"192.168.1.20", "candidate:1 1 UDP 1 10.0.0.1", true},  // fewer than six pieces
      {"192.168.1.20", "candidate:1 1 UDP 1 172.20.0.5 5000 typ host", false},
      {"192.168.1.20", "candidate:1 1 UDP 1 127.0.0.1 5000 typ host", false},
      {"172.16.4.2", "candidate:1 1 UDP 1 172.16.0.5 5000 typ host", true},
      {"172.32.4.2", "candidate:1 1 UDP 1 172.32.0.5 5000 typ host", true},
      {"192.168.1.20", "candidate:1 1 UDP 1 172.20.0.5 5000 typ srflx raddr 0.0.0.0 rport 0", true},
      {"192.168.1.20", "candidate:1 1 UDP 1 127.0.0.1 5000 typ relay", true},
      {"192.168.1.20", "candidate:1 1 UDP 1 192.168.7.9 5000 typ host", true},
      {"192.168.1.20", "candidate:1 1 UDP 1 192.169.7.9 5000 typ host", false},
      {"192.168.1.20", "candidate:1 1 UDP 1 192.168.7.9 5000 host", true},  // no "typ": a host candidate
      {"192.168.1.20", "candidate:1 1 UDP 1 192.169.7.9 5000 typ", false},  // "typ" last: host
      {"192.168.1.20", "candidate:1 1 UDP 1 fe80::1 5000 typ host", false},
      {"192.168.1.20", "candidate:1 1 UDP 1 abc.local 5000 typ host", false},
      {"", "candidate:1 1 UDP 1 10.9.9.9 5000 typ host", true},
      {"", "candidate:1 1 UDP 1 127.0.0.1 5000 typ host", false},
      {"192.168.1.20", "candidate:1  1 UDP 1 192.168.0.1 5000 typ host", false},  // empty piece counts: address is "1"
  };
  for (const Case& c : cases) {
    const std::string own = c.own;
    LocalAddress::SetLookup([own] { return own; });
    EXPECT_EQ(ZEDStreamReceiver::IsCandidateReachable(c.candidate), c.kept) << c.own << " / " << c.candidate;
  }
  LocalAddress::SetLookup({});
}

TEST(ZEDStreamReceiverFilter, InlineCandidatesTakeTheirMediaSectionAndMid) {
  const std::string sdp =
      "v=0\r\n"
      "a=candidate:0 1 UDP 1 10.0.0.1 4000 typ host\r\n"
      "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n"
      "a=mid:video0 \r\n"
      "a=candidate:1 1 UDP 1 10.0.0.1 5000 typ host\r\n"
      "a=end-of-candidates\r\n"
      "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
      "a=candidate:2 1 UDP 1 10.0.0.1 6000 typ host  \n"
      "\r\n";
  const auto found = ZEDStreamReceiver::InlineCandidates(sdp);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].candidate, "candidate:0 1 UDP 1 10.0.0.1 4000 typ host");
  EXPECT_EQ(found[0].sdpMid, "0");
  EXPECT_EQ(found[0].sdpMLineIndex, 0);
  EXPECT_EQ(found[1].sdpMid, "video0");
  EXPECT_EQ(found[1].sdpMLineIndex, 0);
  EXPECT_EQ(found[2].candidate, "candidate:2 1 UDP 1 10.0.0.1 6000 typ host");
  EXPECT_EQ(found[2].sdpMid, "video0");  // the last mid seen
  EXPECT_EQ(found[2].sdpMLineIndex, 1);
}

TEST(ZEDStreamReceiverFit, TheVideoIsLetterboxedIntoItsParent) {
  struct Case {
    int w, h;
    float pw, ph, ew, eh;
  };
  for (const Case& c : {Case{1280, 720, 1000, 1000, 1000, 562.5f}, Case{720, 1280, 1000, 1000, 562.5f, 1000},
                        Case{1000, 1000, 1000, 500, 500, 500}, Case{0, 720, 1000, 1000, 0, 0},
                        Case{1280, 720, 1, 1000, 0, 0}}) {
    const auto size = ZEDStreamReceiver::FitSize(c.w, c.h, c.pw, c.ph);
    EXPECT_FLOAT_EQ(size.width, c.ew) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(size.height, c.eh) << c.w << "x" << c.h;
  }
}

class ZEDStreamReceiverTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    LocalAddress::SetLookup([] { return std::string("10.0.0.2"); });
    auto& object = scene().create("Stream");
    client = &object.addComponent<SignalingClient>();
    // Nothing listens there: a reconnect's requests fail at once and harm nothing.
    client->SetServer("127.0.0.1", 9);
    receiver = &object.addComponent<ZEDStreamReceiver>();
    receiver->peerConnectionFactory = ScriptedPeerConnection::Factory(stack);
    receiver->OnStateChanged.addListener([this](ReceiverState s) { states.push_back(s); });
    receiver->OnStatsUpdated.addListener([this](const std::string& line) { lines.push_back(line); });
    frames(2);
    frames(120);  // past the first-creation debounce
  }
  void TearDown() override {
    LocalAddress::SetLookup({});
    EngineFixture::TearDown();
  }
  void announce() { client->OnSenderConnected.invoke(); }
  void offer(const std::string& sdp = std::string(kVideoOffer) +
                                      "a=candidate:9 1 UDP 1 10.0.5.5 7000 typ host\r\n"
                                      "a=candidate:8 1 UDP 1 172.18.0.2 7001 typ host\r\n") {
    client->OnSdpReceived.invoke(RTCSessionDescription{RTCSdpType::Offer, sdp});
  }
  void candidate(const std::string& line) { client->OnIceReceived.invoke(RTCIceCandidate{line, "0", 0}); }
  int reconnectsStarted() { return countLogged("[ZEDStreamReceiver] Starting reconnect", LogType::Info); }

  StackLog stack;
  SignalingClient* client = nullptr;
  ZEDStreamReceiver* receiver = nullptr;
  std::vector<ReceiverState> states;
  std::vector<std::string> lines;
};

TEST_F(ZEDStreamReceiverTest, AnOfferIsAnsweredWithEarlyCandidatesFirstThenTheInlineOnes) {
  receiver->turnServer = "turn:10.0.0.9:3478";
  receiver->turnUser = "operator";
  receiver->turnPassword = "s3cret-pass";
  announce();
  EXPECT_EQ(receiver->State(), ReceiverState::Connected);
  EXPECT_EQ(stack.made, 1);
  ASSERT_EQ(stack.lastConfiguration.iceServers.size(), 1u);
  EXPECT_EQ(stack.lastConfiguration.iceServers[0].credential, "s3cret-pass");
  candidate("candidate:1 1 UDP 1 10.0.7.1 5000 typ host");
  candidate("candidate:2 1 UDP 1 127.0.0.1 5000 typ host");  // filtered out
  candidate("candidate:3 1 UDP 1 10.0.7.3 5000 typ host");
  EXPECT_EQ(receiver->PendingCandidateCount(), 2u);
  offer();
  EXPECT_EQ(stack.calls, (std::vector<std::string>{"remote", "add candidate:1 1 UDP 1 10.0.7.1 5000 typ host 0 0",
                                                   "add candidate:3 1 UDP 1 10.0.7.3 5000 typ host 0 0",
                                                   "add candidate:9 1 UDP 1 10.0.5.5 7000 typ host 0 0", "answer", "local"}));
  EXPECT_EQ(receiver->PendingCandidateCount(), 0u);
  // Later candidates go straight in; a second offer for this connection is ignored.
  candidate("candidate:4 1 UDP 1 10.0.7.4 5000 typ host");
  ASSERT_FALSE(stack.calls.empty());
  EXPECT_EQ(stack.calls.back(), "add candidate:4 1 UDP 1 10.0.7.4 5000 typ host 0 0");
  const auto callsBefore = stack.calls.size();
  offer();
  EXPECT_EQ(stack.calls.size(), callsBefore);
  for (const auto& m : logged()) EXPECT_EQ(m.text.find("s3cret-pass"), std::string::npos) << m.text;
}

TEST_F(ZEDStreamReceiverTest, AFailedStepOfTheOfferIsAnErrorAndIsLogged) {
  for (const char* step : {"remote", "answer", "local"}) {
    SCOPED_TRACE(step);
    stack.failRemote = std::string(step) == "remote" ? "bad offer" : "";
    stack.failAnswer = std::string(step) == "answer" ? "no answer" : "";
    stack.failLocal = std::string(step) == "local" ? "bad answer" : "";
    frames(120);
    announce();
    offer();
    EXPECT_EQ(receiver->State(), ReceiverState::Error);
    ASSERT_FALSE(stack.calls.empty());
    EXPECT_EQ(stack.calls.back(), step);
    EXPECT_EQ(reconnectsStarted(), 0);
  }
  EXPECT_TRUE(loggedContains("bad offer", LogType::Error));
  EXPECT_TRUE(loggedContains("no answer", LogType::Error));
  EXPECT_TRUE(loggedContains("bad answer", LogType::Error));
}

TEST(ZEDStreamReceiverOffer, OnlyASessionWithH264VideoIsAnswerable) {
  struct Case {
    std::string sdp;
    const char* refusal;  // "" when the offer is answered
  };
  std::string random(4096, '\0');
  for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
  const std::string session = "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n";
  const Case cases[] = {
      {"", "it is not a session description"},
      {"v=0", "it has no video section"},
      {"v=0\r\n", "it has no video section"},
      {random, "it is not a session description"},
      {std::string(3 * 1024 * 1024, 'x'), "it is not a session description"},
      {"o=- 1 0 IN IP4 0.0.0.0\r\nv=0\r\n" + std::string(kVideoOffer).substr(5), "it is not a session description"},
      {session + "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=rtpmap:111 OPUS/48000/2\r\n", "it has no video section"},
      {session + "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=rtpmap:96 VP8/90000\r\n", "it offers no H.264 video"},
      {session + "m=video 0 UDP/TLS/RTP/SAVPF 96\r\na=rtpmap:96 H264/90000\r\n", "it offers no H.264 video"},
      {session + "m=video 9 UDP/TLS/RTP/SAVPF 97\r\na=rtpmap:96 H264/90000\r\n", "it offers no H.264 video"},
      {session + "m=audio 9 UDP/TLS/RTP/SAVPF 96\r\na=rtpmap:96 H264/90000\r\n", "it has no video section"},
      {session + "m=video 9 UDP/TLS/RTP/SAVPF 96 98\r\na=rtpmap:96 VP8/90000\r\na=rtpmap:98 h264/90000\r\n", ""},
      {session + "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\na=rtpmap:96 H264/90000\r\n", ""},
      {kVideoOffer, ""},
      {"v=0\nm=video 9 RTP/AVP 96\na=rtpmap:96 H264/90000\n", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZEDStreamReceiver::OfferRefusal(c.sdp), c.refusal) << c.sdp.substr(0, 200);
}

TEST_F(ZEDStreamReceiverTest, AnOfferWithNothingToShowIsRefusedUnansweredAndReconnects) {
  receiver->Connect("http://127.0.0.1:9", "zed-relay");
  client->autoReconnect = false;  // only the receiver's own reconnect counts here
  announce();
  ASSERT_EQ(receiver->State(), ReceiverState::Connected);
  states.clear();
  offer("v=0\r\n");
  EXPECT_EQ(stack.calls, std::vector<std::string>{}) << "the stack is not asked to answer";
  EXPECT_TRUE(loggedContains("[ZEDStreamReceiver] Offer refused: it has no video section (5 bytes)", LogType::Error));
  EXPECT_EQ(states, (std::vector<ReceiverState>{ReceiverState::Error, ReceiverState::Connecting}));
  EXPECT_EQ(reconnectsStarted(), 1);
  EXPECT_EQ(stack.closed, 1) << "the reconnect closes the peer connection made for the sender";
  frames(60 * 3 + 2);
  EXPECT_FALSE(receiver->IsReconnecting());

  // A good offer to the next peer connection is answered as before.
  frames(100);
  announce();
  offer();
  ASSERT_FALSE(stack.calls.empty());
  EXPECT_EQ(stack.calls.back(), "local");
}

TEST_F(ZEDStreamReceiverTest, ASecondAnnouncementWithinOneAndAHalfSecondsIsIgnored) {
  announce();
  frames(60);  // 1 s
  announce();
  EXPECT_EQ(stack.made, 1);
  EXPECT_TRUE(loggedContains("Debouncing sender connect", LogType::Info));
  frames(40);
  announce();
  EXPECT_EQ(stack.made, 2);
  EXPECT_EQ(stack.closed, 1);
}

TEST_F(ZEDStreamReceiverTest, CandidatesBeforeTheOfferAreBounded) {
  announce();
  for (std::size_t i = 0; i < ZEDStreamReceiver::kMaxPendingCandidates + 50; ++i)
    candidate("candidate:" + std::to_string(i) + " 1 UDP 1 10.0.7.1 5000 typ host");
  EXPECT_EQ(receiver->PendingCandidateCount(), ZEDStreamReceiver::kMaxPendingCandidates);
  EXPECT_EQ(countLogged("candidates before the offer", LogType::Warning), 1);
}

TEST_F(ZEDStreamReceiverTest, StreamingPublishesAStatisticsLineEveryIntervalAndAResetCounterGivesNoHugeRate) {
  announce();
  offer();
  auto entry = [](double us, std::uint64_t bytes) {
    RTCStatsReport report;
    report.inboundRtp.push_back(RTCInboundRtpStreamStats{"video", us, bytes, 2, 0.0015, 1280, 720, 30});
    return report;
  };
  stack.reports = {entry(10e6, 1000), entry(13e6, 376000), entry(16e6, 500), entry(19e6, 375500)};
  RTCStatsReport failed;
  failed.isError = true;
  stack.reports.insert(stack.reports.begin() + 1, failed);
  ASSERT_NE(stack.current, nullptr) << "no peer connection was made";
  stack.current->ice(RTCIceConnectionState::Connected);
  EXPECT_EQ(receiver->State(), ReceiverState::Streaming);
  frames(60 * 3 + 2);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Video: 1280x720 | 30 fps | 0 kbps | Lost: 2 | Jitter: 1.5ms");
  frames(60 * 12 + 8);
  ASSERT_EQ(lines.size(), 4u) << "the failed report gives no line";
  EXPECT_EQ(lines[1], "Video: 1280x720 | 30 fps | 1000 kbps | Lost: 2 | Jitter: 1.5ms");
  EXPECT_EQ(lines[2], "Video: 1280x720 | 30 fps | 0 kbps | Lost: 2 | Jitter: 1.5ms");
  EXPECT_EQ(lines[3], "Video: 1280x720 | 30 fps | 1000 kbps | Lost: 2 | Jitter: 1.5ms");
  EXPECT_EQ(receiver->ConnectionStats(), lines[3]);
}

TEST_F(ZEDStreamReceiverTest, IceFailedAndConnectionFailedTogetherStartOneReconnect) {
  receiver->Connect("http://127.0.0.1:9", "zed-relay");
  announce();
  ASSERT_NE(stack.current, nullptr) << "no peer connection was made";
  stack.current->ice(RTCIceConnectionState::Failed);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "ICE: Failed");
  // The reconnect stops the stream first: the connection-state report no longer arrives.
  EXPECT_EQ(stack.closed, 1);
  EXPECT_EQ(receiver->State(), ReceiverState::Connecting);
  EXPECT_EQ(reconnectsStarted(), 1);
  EXPECT_TRUE(loggedContains("Starting reconnect (attempt 1/20)...", LogType::Info));
  frames(60 * 3 + 2);
  EXPECT_FALSE(receiver->IsReconnecting());
  EXPECT_EQ(reconnectsStarted(), 1);
}

TEST_F(ZEDStreamReceiverTest, IceDisconnectedCountsOnlyAfterStreamingAndHasFifteenSecondsToRecover) {
  receiver->Connect("http://127.0.0.1:9", "zed-relay");
  announce();
  ASSERT_NE(stack.current, nullptr) << "no peer connection was made";
  stack.current->ice(RTCIceConnectionState::Disconnected);
  frames(60 * 16);
  EXPECT_EQ(reconnectsStarted(), 0) << "never streamed";

  stack.current->ice(RTCIceConnectionState::Connected);
  stack.current->ice(RTCIceConnectionState::Disconnected);
  EXPECT_EQ(receiver->ConnectionStats(), "ICE: Disconnected");
  frames(60 * 10);
  stack.current->ice(RTCIceConnectionState::Connected);
  frames(60 * 10);
  EXPECT_EQ(reconnectsStarted(), 0) << "back within 15 s";

  stack.current->ice(RTCIceConnectionState::Disconnected);
  frames(60 * 14);
  EXPECT_EQ(reconnectsStarted(), 0);
  frames(60 * 2);
  EXPECT_EQ(reconnectsStarted(), 1);
}

TEST_F(ZEDStreamReceiverTest, TwentyReconnectsAreFollowedByAOneMinuteCooldown) {
  receiver->Connect("http://127.0.0.1:9", "zed-relay");
  stack.refuseToMake = true;  // every offer fails to make a connection: a trigger without a reset
  for (int i = 1; i <= 20; ++i) {
    offer();
    EXPECT_EQ(receiver->ReconnectAttempts(), i);
    frames(60 * 3 + 2);
    ASSERT_FALSE(receiver->IsReconnecting());
  }
  offer();
  EXPECT_EQ(receiver->ConnectionStats(), "Reconnect cooling down (attempted 20 times)");
  EXPECT_EQ(reconnectsStarted(), 20);
  frames(60 * 59);
  EXPECT_EQ(reconnectsStarted(), 20);
  frames(60 * 1 + 2);
  EXPECT_TRUE(loggedContains("Cooldown finished, resetting counter and retrying...", LogType::Info));
  EXPECT_EQ(reconnectsStarted(), 21);
  EXPECT_EQ(countLogged("Starting reconnect (attempt 1/20)...", LogType::Info), 2);
}

TEST_F(ZEDStreamReceiverTest, TheUsersDisconnectEndsAReconnectUnderWayForGood) {
  receiver->Connect("http://127.0.0.1:9", "zed-relay");
  announce();
  ASSERT_NE(stack.current, nullptr) << "no peer connection was made";
  stack.current->ice(RTCIceConnectionState::Failed);
  ASSERT_TRUE(receiver->IsReconnecting());
  receiver->Disconnect();
  EXPECT_EQ(receiver->State(), ReceiverState::Idle);
  frames(60 * 5);
  EXPECT_EQ(client->State(), SignalingState::Disconnected) << "no ForceReconnect after the user's Disconnect";
  EXPECT_FALSE(receiver->IsReconnecting());

  // The cooldown as well.
  receiver->Connect("http://127.0.0.1:9", "zed-relay");
  receiver->maxReconnectAttempts = 0;
  stack.refuseToMake = true;
  offer();
  EXPECT_EQ(receiver->ConnectionStats(), "Reconnect cooling down (attempted 0 times)");
  receiver->Disconnect();
  frames(60 * 65);
  EXPECT_FALSE(loggedContains("Cooldown finished"));
}

TEST_F(ZEDStreamReceiverTest, TheHealthCheckRenewsASessionStuckWaitingForTheSender) {
  receiver->Connect("http://127.0.0.1:9", "zed-relay");
  // Nothing listens on port 9: let the client fail once and stay down, so that only the
  // receiver's own events move its state.
  client->autoReconnect = false;
  for (int i = 0; i < 5000 && client->State() != SignalingState::Error; ++i) {
    frames(1, 0.001);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(client->State(), SignalingState::Error);
  announce();
  client->OnSenderDisconnected.invoke();
  EXPECT_EQ(receiver->State(), ReceiverState::WaitingForSender);
  frames(60 * 30);
  EXPECT_FALSE(loggedContains("Stuck in", LogType::Warning));
  frames(60 * 11);
  EXPECT_TRUE(loggedContains("[ZEDStreamReceiver] Stuck in WaitingForSender state for", LogType::Warning));
}

TEST_F(ZEDStreamReceiverTest, SignallingGoingDownMakesTheReceiverIdleWithoutTouchingThePeerConnection) {
  announce();
  client->OnStateChanged.invoke(SignalingState::Error);
  EXPECT_EQ(receiver->State(), ReceiverState::Idle);
  EXPECT_EQ(stack.closed, 0);
  EXPECT_EQ(states, (std::vector<ReceiverState>{ReceiverState::Connected, ReceiverState::Idle}));
}

}  // namespace
