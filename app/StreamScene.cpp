// The remote camera stream's part of the scene: the signalling client, the receiver and its panel
// on one object, with the panel's widgets as children.
//
//   Canvas/Stream                 SignalingClient, ZEDStreamReceiver, ZEDStreamReceiverUI,
//                                 SnapshotWriter (the console's snapshot)
//   Canvas/Stream/ServerIp        input: the relay's IPv4 address or host name
//   Canvas/Stream/ServerPort      input: its signalling port
//   Canvas/Stream/ConnectionId    input: the connection id
//   Canvas/Stream/Connect         button
//   Canvas/Stream/Disconnect      button
//   Canvas/Stream/Status          the coloured status text
//   Canvas/Stream/Stats           the statistics line
//   Canvas/Stream/Connecting      shown while signalling is up and the video is not streaming yet
//   Canvas/Stream/Video           the image that shows the video (letterboxed in the panel)
#include "app/AppOptions.h"
#include "app/SceneParts.h"
#include "app/SnapshotWriter.h"
#include "app/StreamConsole.h"
#include "engine/Scene.h"
#include "engine/panels/Button.h"
#include "engine/panels/InputField.h"
#include "engine/panels/Text.h"
#include "stream/StreamRect.h"
#include "stream/SignalingClient.h"
#include "stream/StreamImage.h"
#include "stream/ZEDStreamReceiver.h"
#include "stream/ZEDStreamReceiverUI.h"

using namespace engine;
using namespace ZEDStreaming;

namespace SceneParts {

void buildStream(Scene& scene, const AppOptions& /*options*/) {
  SceneObject* canvas = scene.find("Canvas");
  if (!canvas) canvas = &scene.create("Canvas");
  SceneObject& panel = scene.create("Stream", canvas);
  auto& panelRect = panel.addComponent<StreamRect>();
  panelRect.width = 1280;
  panelRect.height = 720;

  auto& serverIp = scene.create("ServerIp", &panel).addComponent<InputField>();
  auto& serverPort = scene.create("ServerPort", &panel).addComponent<InputField>();
  auto& connectionId = scene.create("ConnectionId", &panel).addComponent<InputField>();
  auto& connect = scene.create("Connect", &panel).addComponent<Button>();
  auto& disconnect = scene.create("Disconnect", &panel).addComponent<Button>();
  auto& status = scene.create("Status", &panel).addComponent<Text>();
  auto& stats = scene.create("Stats", &panel).addComponent<Text>();
  SceneObject& connecting = scene.create("Connecting", &panel);
  connecting.addComponent<Text>().setText("Connecting...");
  SceneObject& videoObject = scene.create("Video", &panel);
  videoObject.addComponent<StreamRect>();
  auto& video = videoObject.addComponent<StreamImage>();

  auto& client = panel.addComponent<SignalingClient>();
  auto& receiver = panel.addComponent<ZEDStreamReceiver>();
  receiver.signalingClient = &client;
  receiver.targetImage = &video;
  auto& ui = panel.addComponent<ZEDStreamReceiverUI>();
  ui.signalingClient = &client;
  ui.streamReceiver = &receiver;
  ui.serverUrlInput = &serverIp;
  ui.serverPortInput = &serverPort;
  ui.connectionIdInput = &connectionId;
  ui.connectButton = &connect;
  ui.disconnectButton = &disconnect;
  ui.statusText = &status;
  ui.statsText = &stats;
  ui.videoDisplay = &video;
  ui.connectingIndicator = &connecting;
  panel.addComponent<SnapshotWriter>();

  registerStreamConsole();
}

}  // namespace SceneParts
