// The time clients, each on an object of its own under "TimeSync", switched off until the operator
// turns one on (`time on CLIENT`): several of them block or log on every failed exchange, and a
// recording run needs none of them. Each has a panel under Canvas/TimeSync with its state.
//
//   TimeSync/FrameSyncTimeClient      binary protocol (full sync, quick adjust, discovery)
//   TimeSync/FrameTimeSync2           "TIME_SYNC_REQUEST" with retries and discovery
//   TimeSync/FrameTimeSync            "TIME_SYNC_REQUEST", small worker client, with TimeDebugger
//   TimeSync/FrameTimeSync3           "TIME_SYNC" polled on the main thread
//   TimeSync/NTPClient                NTP request to the PC time server (port 6666)
//   TimeSync/NtpTimeClient            NTP once a second
//   TimeSync/NtpTimeManager           NTP at start and every 300 s
//   TimeSync/TestScript               one NTP query at start
//   Canvas/TimeSync/<client>/Status   each client's panel text
#include <fmt/format.h>

#include "app/AppOptions.h"
#include "app/SceneParts.h"
#include "app/TimeSyncConsole.h"
#include "engine/Scene.h"
#include "engine/panels/InputField.h"
#include "engine/panels/Text.h"
#include "timesync/FrameSyncTimeClient.h"
#include "timesync/FrameTimeSync.h"
#include "timesync/FrameTimeSync2.h"
#include "timesync/FrameTimeSync3.h"
#include "timesync/NTPClient.h"
#include "timesync/NtpTimeClient.h"
#include "timesync/NtpTimeManager.h"
#include "timesync/TestScript.h"
#include "timesync/TimeDebugger.h"
#include "timesync/TimeSyncPanel.h"

using namespace engine;

namespace SceneParts {
namespace {

Text& panelText(Scene& scene, SceneObject& panels, const std::string& name, const std::string& label) {
  SceneObject& panel = scene.create(name, &panels);
  return scene.create(label, &panel).addComponent<Text>();
}

template <class Client>
Client& addClient(Scene& scene, SceneObject& root, SceneObject& panels) {
  SceneObject& holder = scene.create(std::string(Client::kTypeName), &root);
  // Off before the component is added, so that nothing of it runs until it is turned on.
  holder.setActive(false);
  auto& client = holder.addComponent<Client>();
  // The panel stays on while its client is off, and says so.
  SceneObject& panelObject = scene.create(std::string(Client::kTypeName), &panels);
  auto& panel = panelObject.addComponent<TimeSyncPanel>();
  panel.text = &scene.create("Status", &panelObject).addComponent<Text>();
  panel.describe = [&client] { return TimeSyncConsole::describe(client); };
  return client;
}

}  // namespace

void buildTimeSync(Scene& scene, const AppOptions& /*options*/) {
  SceneObject& root = scene.create("TimeSync");
  SceneObject& panels = scene.create("TimeSync", scene.find("Canvas"));

  addClient<FrameSyncTimeClient>(scene, root, panels);

  auto& textClient = addClient<FrameTimeSync2>(scene, root, panels);
  textClient.debugText = &panelText(scene, panels, "FrameTimeSync2Debug", "Text");

  auto& smallClient = addClient<FrameTimeSync>(scene, root, panels);
  auto& overlay = smallClient.object().addComponent<TimeDebugger>();
  overlay.statusText = &panelText(scene, panels, "TimeDebugger", "Status");
  overlay.serverTimeText = &scene.create("ServerTime", scene.find("Canvas/TimeSync/TimeDebugger")).addComponent<Text>();
  overlay.localTimeText = &scene.create("LocalTime", scene.find("Canvas/TimeSync/TimeDebugger")).addComponent<Text>();
  overlay.warningText = &scene.create("Warning", scene.find("Canvas/TimeSync/TimeDebugger")).addComponent<Text>();

  auto& mainThreadClient = addClient<FrameTimeSync3>(scene, root, panels);
  mainThreadClient.debugText = &panelText(scene, panels, "FrameTimeSync3Debug", "Text");
  mainThreadClient.serverIPInputField = &scene.create("ServerIP", scene.find("Canvas/TimeSync/FrameTimeSync3")).addComponent<InputField>();

  addClient<NTPClient>(scene, root, panels);
  auto& ntp = addClient<NtpTimeClient>(scene, root, panels);
  ntp.timeText = &panelText(scene, panels, "NtpTime", "Text");
  addClient<NtpTimeManager>(scene, root, panels);
  auto& test = addClient<TestScript>(scene, root, panels);
  test.NetworkTimeText = &panelText(scene, panels, "NetworkTime", "Text");

  TimeSyncConsole::registerCommands();
}

}  // namespace SceneParts
