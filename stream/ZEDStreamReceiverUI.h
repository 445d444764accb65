#pragma once
// The camera-stream panel: the relay's address, its signalling port and the connection id, typed
// by the user and remembered in the preferences; Connect and Disconnect; a coloured status, the
// receiver's statistics line and a connecting indicator. It redraws whenever the signalling
// client's or the receiver's state changes.
#include <string>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "engine/panels/Button.h"
#include "engine/panels/Image.h"
#include "engine/panels/InputField.h"
#include "engine/panels/Text.h"
#include "stream/SignalingClient.h"
#include "stream/StreamImage.h"
#include "stream/ZEDStreamReceiver.h"

namespace ZEDStreaming {

class ZEDStreamReceiverUI : public engine::Component {
  ENGINE_COMPONENT(ZEDStreamReceiverUI)
 public:
  static void describe(engine::OperationTable<ZEDStreamReceiverUI>& ops);

  engine::Ref<SignalingClient> signalingClient;
  engine::Ref<ZEDStreamReceiver> streamReceiver;
  engine::Ref<engine::InputField> serverUrlInput;
  engine::Ref<engine::InputField> serverPortInput;
  engine::Ref<engine::InputField> connectionIdInput;
  engine::Ref<engine::Button> connectButton;
  engine::Ref<engine::Button> disconnectButton;
  engine::Ref<engine::Text> statusText;
  engine::Ref<engine::Text> statsText;
  engine::Ref<StreamImage> videoDisplay;
  engine::Ref<engine::SceneObject> connectingIndicator;
  int defaultPort = 8888;
  std::string defaultConnectionId = "zed-relay";

  static constexpr const char* kServerIpKey = "ZEDStream.ServerIp";
  static constexpr const char* kServerPortKey = "ZEDStream.ServerPort";
  static constexpr const char* kConnectionIdKey = "ZEDStream.ConnectionId";

  void OnConnectClicked();
  void OnDisconnectClicked();
  void UpdateUI();
  // The host part of a typed address: an IPv4 address or a host name, else "".
  static std::string ExtractHost(const std::string& input);
  static std::string GetLocalIP();

 protected:
  void onStart() override;
  void onDestroyed() override;

 private:
  void Unsubscribe();

  engine::Ref<SignalingClient> subscribedClient_;
  engine::Ref<ZEDStreamReceiver> subscribedReceiver_;
  int clientStateId_ = 0, receiverStateId_ = 0, statsId_ = 0;
};

}  // namespace ZEDStreaming
