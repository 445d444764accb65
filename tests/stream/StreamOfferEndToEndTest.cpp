// Offers that carry nothing to show, through the relay stand-in on loopback to the receiver on
// GStreamer's real WebRTC element: the element itself would answer any of them. None reaches the
// point of ICE, so no second namespace is needed. The suite name leaves it out of the
// ThreadSanitizer run: GStreamer's and GLib's own threads are not built for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream/SignalingClient.h"
#include "stream/ZEDStreamReceiver.h"
#include "tests/stream/StreamTestSupport.h"
#include "tests/support/SignalingRelay.h"

using namespace ZEDStreaming;
using namespace stream_testing;
using Json = nlohmann::ordered_json;

namespace {

class StreamOfferEndToEnd : public RelayFixture {
 protected:
  std::size_t count(const std::string& method, const std::string& target) {
    std::size_t n = 0;
    for (const auto& e : relay.transcript())
      if (e.method == method && e.target == target) ++n;
    return n;
  }
};

TEST_F(StreamOfferEndToEnd, AnOfferWithoutH264VideoIsRefusedUnansweredAndTheReceiverReconnects) {
  auto& object = scene().create("Stream");
  auto& client = object.addComponent<SignalingClient>();
  auto& receiver = object.addComponent<ZEDStreamReceiver>();
  receiver.signalingClient = &client;
  client.requestTimeout = 5;
  frames(2);

  std::string noise;
  for (std::size_t i = 0; i < 4096; ++i) noise += static_cast<char>(1 + ((i * 2654435761u) >> 13) % 127);
  const std::vector<std::string> offers = {
      "v=0",
      noise,
      std::string(3 * 1024 * 1024, 'x'),
      "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=rtpmap:111 OPUS/48000/2\r\n",
  };
  receiver.Connect("http://127.0.0.1:" + std::to_string(relay.port()), "zed-relay");
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < offers.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string session = "session-" + std::to_string(i + 1);
    ASSERT_TRUE(runUntil([&] { return client.State() == SignalingState::Connected && relay.sessions().size() == 1 &&
                                      relay.sessions()[0] == session; }));
    relay.inject(session, Json{{"type", "offer"}, {"sdp", offers[i]}});
    const int refusals = static_cast<int>(i) + 1;
    ASSERT_TRUE(runUntil([&] {
      const ReceiverState s = receiver.State();
      if (s == ReceiverState::Connected || s == ReceiverState::Streaming) seen.push_back(toString(s));
      return countLogged("[ZEDStreamReceiver] Offer refused: ", engine::LogType::Error) == refusals;
    }));
    EXPECT_EQ(receiver.State(), ReceiverState::Connecting) << "the reconnect is under way";
    EXPECT_FALSE(receiver.HasPeerConnection());
  }
  // The last reconnect makes a fresh session, and still nothing was answered.
  ASSERT_TRUE(runUntil([&] { return count("PUT", "/signaling") == offers.size() + 1; }));
  frames(30);
  EXPECT_EQ(count("POST", "/signaling/answer"), 0u);
  EXPECT_EQ(seen, std::vector<std::string>{}) << "no frame showed the receiver connected or streaming";
  EXPECT_TRUE(loggedContains("Offer refused: it is not a session description (3145728 bytes)", engine::LogType::Error));
  EXPECT_TRUE(loggedContains("Offer refused: it has no video section (3 bytes)", engine::LogType::Error));
}

}  // namespace
