// The camera-stream panel: what it stores and connects to from what the user types, the stored-id
// migration, and how it shows the client's and the receiver's states (the client against the
// relay stand-in on loopback, the receiver on a scripted stack).
#include <gtest/gtest.h>

#include <string>

#include "engine/Preferences.h"
#include "stream/LocalAddress.h"
#include "stream/ZEDStreamReceiverUI.h"
#include "tests/stream/ScriptedPeerConnection.h"
#include "tests/stream/StreamTestSupport.h"
#include "tests/support/SignalingRelay.h"

using namespace ZEDStreaming;
using namespace stream_testing;
using engine::Color;
using engine::Preferences;

namespace {

TEST(ZEDStreamReceiverUIHost, OnlyAnAddressOrANameIsTakenFromWhatWasTyped) {
  struct Case {
    const char* typed;
    const char* host;
  };
  for (const Case& c : {Case{"http://10.0.0.5:9999/", "10.0.0.5"}, Case{"  192.168.1.100  ", "192.168.1.100"},
                        Case{"HTTPS://Relay-PC/", "Relay-PC"}, Case{"Http://relay.lan", "relay.lan"},
                        Case{"", ""}, Case{"   ", ""}, Case{"http://", ""}, Case{"10.0.0.5/signal", ""},
                        Case{"user@10.0.0.5", ""}, Case{"a b", ""}, Case{"-bad", ""}, Case{"10.0.0.5\r\nX: y", ""}}) {
    EXPECT_EQ(ZEDStreamReceiverUI::ExtractHost(c.typed), c.host) << "'" << c.typed << "'";
  }
}

class ZEDStreamReceiverUIThreaded : public RelayFixture {
 protected:
  // The panel as the scene makes it; created after the preferences a test sets.
  void makePanel() {
    auto& panel = scene().create("Stream");
    auto input = [&](const char* name) { return &scene().create(name, &panel).addComponent<engine::InputField>(); };
    client = &panel.addComponent<SignalingClient>();
    receiver = &panel.addComponent<ZEDStreamReceiver>();
    receiver->peerConnectionFactory = ScriptedPeerConnection::Factory(stack);
    ui = &panel.addComponent<ZEDStreamReceiverUI>();
    ui->serverUrlInput = input("ServerIp");
    ui->serverPortInput = input("ServerPort");
    ui->connectionIdInput = input("ConnectionId");
    ui->connectButton = &scene().create("Connect", &panel).addComponent<engine::Button>();
    ui->disconnectButton = &scene().create("Disconnect", &panel).addComponent<engine::Button>();
    ui->statusText = &scene().create("Status", &panel).addComponent<engine::Text>();
    ui->statsText = &scene().create("Stats", &panel).addComponent<engine::Text>();
    indicator = &scene().create("Connecting", &panel);
    ui->connectingIndicator = indicator;
    frames(2);
  }
  void type(const std::string& address, const std::string& port, const std::string& id) {
    ui->serverUrlInput->userType(address);
    ui->serverPortInput->userType(port);
    ui->connectionIdInput->userType(id);
  }
  void expectStatus(const char* text, const Color& color) {
    EXPECT_EQ(ui->statusText->text(), text);
    EXPECT_EQ(ui->statusText->color().r, color.r);
    EXPECT_EQ(ui->statusText->color().g, color.g);
    EXPECT_EQ(ui->statusText->color().b, color.b);
  }

  StackLog stack;
  SignalingClient* client = nullptr;
  ZEDStreamReceiver* receiver = nullptr;
  ZEDStreamReceiverUI* ui = nullptr;
  engine::SceneObject* indicator = nullptr;
};

TEST_F(ZEDStreamReceiverUIThreaded, ConnectStoresTheHostPortAndIdAndConnectsTheReceiver) {
  makePanel();
  const std::string port = std::to_string(relay.port());
  type("http://127.0.0.1:1234/", port, " zed relay ");
  ASSERT_TRUE(ui->connectButton->press());
  EXPECT_EQ(Preferences::getString(ZEDStreamReceiverUI::kServerIpKey), "127.0.0.1");
  EXPECT_EQ(Preferences::getInt(ZEDStreamReceiverUI::kServerPortKey), relay.port());
  EXPECT_EQ(Preferences::getString(ZEDStreamReceiverUI::kConnectionIdKey), " zed relay ");
  ASSERT_TRUE(runUntil([&] { return client->State() == SignalingState::Connected; }));
  EXPECT_EQ(relay.transcript()[1].body, R"({"connectionId":" zed relay ","polite":false})");
  // Signalling is up and no video yet: Disconnect only, the indicator on, the status still the
  // receiver's.
  EXPECT_FALSE(ui->connectButton->interactable());
  EXPECT_TRUE(ui->disconnectButton->interactable());
  EXPECT_TRUE(indicator->activeSelf());
  expectStatus("Disconnected", Color{1, 1, 1, 1});

  ASSERT_TRUE(ui->disconnectButton->press());
  EXPECT_EQ(client->State(), SignalingState::Disconnected);
  EXPECT_TRUE(ui->connectButton->interactable());
  EXPECT_FALSE(indicator->activeSelf());
}

TEST_F(ZEDStreamReceiverUIThreaded, APortOutsideTheRangeFallsBackToTheDefaultSilently) {
  makePanel();
  for (const auto& [typed, used] : {std::pair{"0", 8888}, std::pair{"65536", 8888}, std::pair{"abc", 8888},
                                    std::pair{"", 8888}, std::pair{"65535", 65535}, std::pair{" 9000 ", 9000}}) {
    type("10.9.9.9", typed, "zed-relay");
    ui->connectButton->press();
    EXPECT_EQ(Preferences::getInt(ZEDStreamReceiverUI::kServerPortKey), used) << typed;
    EXPECT_EQ(client->serverPort, used) << typed;
    receiver->Disconnect();
  }
}

TEST_F(ZEDStreamReceiverUIThreaded, NoHostShowsTheRedPromptAndTouchesNothing) {
  makePanel();
  type("  http:// ", "9000", "x");
  ui->connectButton->press();
  EXPECT_TRUE(ui->statusText->text().starts_with("请输入 PC 信令服务器 IP（如 "));
  EXPECT_EQ(ui->statusText->color().r, 1.0f);
  EXPECT_EQ(ui->statusText->color().g, 0.0f);
  EXPECT_FALSE(Preferences::hasKey(ZEDStreamReceiverUI::kServerPortKey));
  EXPECT_EQ(client->State(), SignalingState::Disconnected);
}

TEST_F(ZEDStreamReceiverUIThreaded, AStoredOldConnectionIdIsMovedToTheRelaysOne) {
  Preferences::setString(ZEDStreamReceiverUI::kConnectionIdKey, "zed-camera");
  Preferences::setString(ZEDStreamReceiverUI::kServerIpKey, "10.1.1.1");
  Preferences::setInt(ZEDStreamReceiverUI::kServerPortKey, 9100);
  makePanel();
  EXPECT_EQ(ui->connectionIdInput->text(), "zed-relay");
  EXPECT_EQ(ui->serverUrlInput->text(), "10.1.1.1");
  EXPECT_EQ(ui->serverPortInput->text(), "9100");
  Preferences::reload();
  EXPECT_EQ(Preferences::getString(ZEDStreamReceiverUI::kConnectionIdKey), "zed-relay");
  EXPECT_TRUE(loggedContains("[ZEDStreamReceiverUI] 检测到旧 Preferences ZEDStream.ConnectionId=zed-camera", engine::LogType::Warning));
}

TEST_F(ZEDStreamReceiverUIThreaded, AnEmptyStoredIdShowsTheDefaultWithoutStoringIt) {
  makePanel();
  EXPECT_EQ(ui->connectionIdInput->text(), "zed-relay");
  EXPECT_EQ(ui->serverPortInput->text(), "8888");
  EXPECT_FALSE(Preferences::hasKey(ZEDStreamReceiverUI::kConnectionIdKey));
}

TEST_F(ZEDStreamReceiverUIThreaded, TheStatusFollowsTheReceiverAndTheStatisticsLineIsKept) {
  makePanel();
  const Color white{1, 1, 1, 1}, yellow{1, 0.92156863f, 0.015686275f, 1}, green{0, 1, 0, 1}, red{1, 0, 0, 1};
  type("127.0.0.1", std::to_string(relay.port()), "zed-relay");
  ui->connectButton->press();
  ASSERT_TRUE(runUntil([&] { return client->State() == SignalingState::Connected; }));
  frames(100);
  client->OnSenderConnected.invoke();
  expectStatus("Connected", white);
  EXPECT_TRUE(indicator->activeSelf());
  client->OnSenderDisconnected.invoke();
  expectStatus("Waiting for robot...", yellow);
  frames(100);
  client->OnSenderConnected.invoke();
  ASSERT_NE(stack.current, nullptr);
  stack.current->ice(RTCIceConnectionState::Connected);
  expectStatus("Streaming", green);
  EXPECT_FALSE(indicator->activeSelf());
  stack.current->ice(RTCIceConnectionState::Failed);  // a reconnect begins
  expectStatus("Connecting...", yellow);
  EXPECT_EQ(ui->statsText->text(), "ICE: Failed");
  receiver->Disconnect();
  expectStatus("Disconnected", white);
  EXPECT_EQ(ui->statsText->text(), "ICE: Failed") << "the last line stays";
  stack.failRemote = "bad";
  frames(100);
  client->OnSenderConnected.invoke();
  client->OnSdpReceived.invoke(RTCSessionDescription{RTCSdpType::Offer, kVideoOffer});
  expectStatus("Error", red);
}

}  // namespace
