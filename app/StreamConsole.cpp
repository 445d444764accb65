// The camera stream at the operator console. The panel's own widgets are typed into and pressed
// here as a user would; the receiver's and client's settings are set directly, as the scene does.
//
//   stream connect HOST [PORT [ID]]   type the address, port and id into the panel and press Connect
//   stream disconnect                 press Disconnect
//   stream settings                   print the settings
//   stream set NAME VALUE             change one setting (names as `stream settings` prints them)
//   snapshot PATH                     write the last frame shown as a PNG picture (on a worker; the
//                                     line comes once the file is whole)
//   show stream                       state, frames, size, rate, the statistics line, own address
#include "app/StreamConsole.h"

#include <charconv>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/ConsoleCommands.h"
#include "app/SnapshotWriter.h"
#include "engine/Engine.h"
#include "engine/PrintableText.h"
#include "engine/panels/Button.h"
#include "engine/panels/InputField.h"
#include "engine/panels/Text.h"
#include "stream/SignalingClient.h"
#include "stream/ZEDStreamReceiver.h"
#include "stream/ZEDStreamReceiverUI.h"

using namespace engine;
using namespace ZEDStreaming;

namespace {

ZEDStreamReceiverUI* panel() { return Engine::current().scene().findComponent<ZEDStreamReceiverUI>(); }

bool press(const Ref<Button>& button, const char* what, std::ostream& err) {
  std::string why;
  if (!button || !button->press(&why)) {
    err << "stream: the " << what << " button " << (button ? "refused: " + why : std::string("is missing")) << "\n";
    return false;
  }
  return true;
}

bool parseNumber(const std::string& text, double& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool parseBool(const std::string& text, bool& value) {
  if (text == "True" || text == "true" || text == "on") return value = true, true;
  if (text == "False" || text == "false" || text == "off") return value = false, true;
  return false;
}

void printSettings(const SignalingClient& client, const ZEDStreamReceiver& receiver, std::ostream& out) {
  out << "stun " << receiver.stunServer << "\n"
      << "turn " << receiver.turnServer << "\n"
      << "turnuser " << receiver.turnUser << "\n"
      << "turnpassword " << (receiver.turnPassword.empty() ? "" : "(set)") << "\n"
      << "fit " << (receiver.fitToImage ? "True" : "False") << "\n"
      << "flip " << (receiver.flipVertical ? "True" : "False") << "\n"
      << "maxreconnects " << receiver.maxReconnectAttempts << "\n"
      << "statsinterval " << receiver.statsInterval << "\n"
      << "pollinterval " << client.pollInterval << "\n"
      << "reconnectdelay " << client.reconnectDelay << "\n"
      << "autoreconnect " << (client.autoReconnect ? "True" : "False") << "\n"
      << "timeout " << client.requestTimeout << "\n";
}

bool setSetting(SignalingClient& client, ZEDStreamReceiver& receiver, const std::string& name, const std::string& value,
                std::ostream& err) {
  double number = 0;
  bool flag = false;
  if (name == "stun") receiver.stunServer = value;
  else if (name == "turn") receiver.turnServer = value;
  else if (name == "turnuser") receiver.turnUser = value;
  else if (name == "turnpassword") receiver.turnPassword = value;
  else if (name == "fit" && parseBool(value, flag)) receiver.fitToImage = flag;
  else if (name == "flip" && parseBool(value, flag)) receiver.flipVertical = flag;
  else if (name == "autoreconnect" && parseBool(value, flag)) client.autoReconnect = flag;
  else if (name == "maxreconnects" && parseNumber(value, number) && number >= 0) receiver.maxReconnectAttempts = static_cast<int>(number);
  else if (name == "statsinterval" && parseNumber(value, number) && number > 0) receiver.statsInterval = static_cast<float>(number);
  else if (name == "pollinterval" && parseNumber(value, number) && number > 0) client.pollInterval = static_cast<float>(number);
  else if (name == "reconnectdelay" && parseNumber(value, number) && number >= 0) client.reconnectDelay = static_cast<float>(number);
  else if (name == "timeout" && parseNumber(value, number) && number > 0) client.requestTimeout = number;
  else {
    err << "stream: cannot set '" << printable(name) << "' to '" << printable(value) << "' (see stream settings)\n";
    return false;
  }
  return true;
}

bool streamCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  ZEDStreamReceiverUI* ui = panel();
  if (!ui || !ui->signalingClient || !ui->streamReceiver) {
    err << "stream: there is no camera-stream panel in the scene\n";
    return false;
  }
  SignalingClient& client = *ui->signalingClient;
  ZEDStreamReceiver& receiver = *ui->streamReceiver;
  const std::string sub = words.size() > 1 ? words[1] : "";
  if (sub == "connect" && words.size() >= 3 && words.size() <= 5) {
    std::string why;
    if (ui->serverUrlInput) ui->serverUrlInput->userType(words[2], &why);
    if (words.size() >= 4 && ui->serverPortInput) ui->serverPortInput->userType(words[3], &why);
    if (words.size() >= 5 && ui->connectionIdInput) ui->connectionIdInput->userType(words[4], &why);
    return press(ui->connectButton, "Connect", err);
  }
  if (sub == "disconnect" && words.size() == 2) return press(ui->disconnectButton, "Disconnect", err);
  if (sub == "settings" && words.size() == 2) {
    printSettings(client, receiver, out);
    return true;
  }
  if (sub == "set" && words.size() == 4) return setSetting(client, receiver, words[2], words[3], err);
  err << "stream: usage: stream connect HOST [PORT [ID]] | stream disconnect | stream settings | stream set NAME VALUE\n";
  return false;
}

bool snapshotCommand(const std::vector<std::string>& words, std::ostream& /*out*/, std::ostream& err) {
  if (words.size() != 2) {
    err << "snapshot: usage: snapshot PATH\n";
    return false;
  }
  ZEDStreamReceiverUI* ui = panel();
  ZEDStreamReceiver* receiver = ui ? ui->streamReceiver.get() : nullptr;
  VideoTexture frame = receiver ? receiver->CurrentTexture() : nullptr;
  if (!frame && ui && ui->videoDisplay) frame = ui->videoDisplay->texture();  // kept after the stream stopped
  if (!frame || frame->width <= 0 || frame->height <= 0) {
    err << "snapshot: no frame has been received\n";
    return false;
  }
  SnapshotWriter* writer = ui->object().getComponent<SnapshotWriter>();
  if (!writer) {
    err << "snapshot: the camera-stream panel has no snapshot writer\n";
    return false;
  }
  // The picture is kept as it is now; encoding and writing it would hold the main thread for tens
  // of milliseconds, so the line comes when the file is whole, from a later frame.
  const std::string path = words[1];
  const std::string done =
      fmt::format("snapshot: {}x{} frame {} written to {}\n", frame->width, frame->height, frame->sequence, printable(path));
  const bool queued = writer->write(frame, path, [done](const std::string& error) {
    if (error.empty()) std::cout << done << std::flush;
    else std::cerr << "snapshot: " << error << "\n" << std::flush;
  });
  if (!queued) {
    err << "snapshot: " << SnapshotWriter::kMaxWaiting << " pictures are still being written; try again\n";
    return false;
  }
  return true;
}

void showStream(std::ostream& out) {
  ZEDStreamReceiverUI* ui = panel();
  if (!ui || !ui->signalingClient || !ui->streamReceiver) {
    out << "stream: there is no camera-stream panel in the scene\n";
    return;
  }
  const SignalingClient& client = *ui->signalingClient;
  const ZEDStreamReceiver& receiver = *ui->streamReceiver;
  const auto& counters = receiver.Counters();
  out << "stream receiver: " << toString(receiver.State()) << "\n"
      << "stream signalling: " << toString(client.State()) << " (" << client.StatusMessage() << ") " << client.ServerUrl()
      << " id " << client.connectionId << "\n"
      << "stream status text: " << (ui->statusText ? ui->statusText->text() : std::string()) << "\n"
      << fmt::format("stream frames: {} shown, {} decoded, {}x{}, {:.1f} fps\n", counters.framesShown,
                     counters.framesDecoded, counters.width, counters.height, counters.framesPerSecond)
      << "stream stats: " << (ui->statsText ? ui->statsText->text() : std::string()) << "\n"
      << "stream own address: " << ZEDStreamReceiverUI::GetLocalIP() << "\n";
}

}  // namespace

void registerStreamConsole() {
  ConsoleCommands::add("stream",
                       "stream connect HOST [PORT [ID]]   type into the camera-stream panel and press Connect\n"
                       "stream disconnect                 press the panel's Disconnect\n"
                       "stream settings                   print the stream's settings\n"
                       "stream set NAME VALUE             change one of them\n",
                       streamCommand);
  ConsoleCommands::add("snapshot", "snapshot PATH                     write the last received video frame as a PNG\n",
                       snapshotCommand);
  ConsoleCommands::addShowTopic("stream", showStream);
}
