/*
 * Turns clicks on the camera-stream panel into connect and disconnect calls, and state changes
 * into button states and status text. On start it looks up missing components, puts the remembered
 * values into the input fields and subscribes to the signalling client and the receiver. A Connect
 * click checks the typed text first; only if it passes is it stored and handed to the receiver as
 * a URL and an id. Nothing is drawn from the click itself except a refusal: state events call
 * UpdateUI, which redraws the whole panel. The listeners capture this, so they must be removed
 * when the component is destroyed.
 */
#include "stream/ZEDStreamReceiverUI.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/PrintableText.h"
#include "engine/Utf8.h"
#include "stream/LocalAddress.h"

namespace ZEDStreaming {

using engine::Color;
using engine::Log;
using engine::Preferences;

namespace {

const Color kWhite{1, 1, 1, 1};
const Color kRed{1, 0, 0, 1};
const Color kGreen{0, 1, 0, 1};
const Color kYellow{1, 0.92156863f, 0.015686275f, 1};

// Why Connect did nothing, in the status line until the next state change.
void showRefusal(const engine::Ref<engine::Text>& status, const char* why) {
  if (!status) return;
  status->setText(why);
  status->setColor(kRed);
}

// Takes an unsigned char because std::isspace is undefined for negative values, which the bytes of
// UTF-8 text are where char is signed.
bool isSpace(unsigned char c) { return std::isspace(c) != 0; }

std::string trim(const std::string& text) {
  // The two indexes close in from both ends; in blank text first runs up to last and the result is
  // empty.
  std::size_t first = 0, last = text.size();
  while (first < last && isSpace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && isSpace(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

// The argument what must be lower case, because only the characters of text are lowered before
// comparing.
void removeAllCaseless(std::string& text, const std::string& what) {
  // Adding to i rather than subtracting from the unsigned size keeps a text shorter than what from
  // wrapping around.
  for (std::size_t i = 0; i + what.size() <= text.size();) {
    bool match = true;
    for (std::size_t j = 0; j < what.size() && match; ++j)
      match = std::tolower(static_cast<unsigned char>(text[i + j])) == what[j];
    if (match) {
      text.erase(i, what.size());
    } else {
      ++i;
    }
  }
}

// A dotted IPv4 address, or a host name of letters, digits, '-' and '.' labels.
bool isHostText(const std::string& host) {
  // 253 characters for a name and 63 for a label are the DNS length limits.
  if (host.empty() || host.size() > 253) return false;
  // Length of the label being read. A dot that finds it at zero is refused, so ".pc" and "a..b"
  // fail in the loop and "pc." fails at the final check.
  std::size_t label = 0;
  for (const char c : host) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
    } else if (std::isalnum(u) || c == '-') {
      if (++label > 63) return false;
    } else {
      return false;
    }
  }
  return label > 0 && host.front() != '-' && host.back() != '-';
}

}  // namespace

void ZEDStreamReceiverUI::describe(engine::OperationTable<ZEDStreamReceiverUI>& ops) {
  ops.add("OnConnectClicked", &ZEDStreamReceiverUI::OnConnectClicked)
      .add("OnDisconnectClicked", &ZEDStreamReceiverUI::OnDisconnectClicked)
      .add("UpdateUI", &ZEDStreamReceiverUI::UpdateUI);
}

void ZEDStreamReceiverUI::onStart() {
  // References set beforehand win; only empty ones are looked up on this component's own object.
  if (!signalingClient) signalingClient = object().getComponent<SignalingClient>();
  if (!streamReceiver) streamReceiver = object().getComponent<ZEDStreamReceiver>();
  if (connectButton) connectButton->onClick().addListener([this] { OnConnectClicked(); });
  if (disconnectButton) disconnectButton->onClick().addListener([this] { OnDisconnectClicked(); });

  if (serverUrlInput) serverUrlInput->setText(Preferences::getString(kServerIpKey, ""));
  if (serverPortInput) serverPortInput->setText(std::to_string(Preferences::getInt(kServerPortKey, defaultPort, 1, 65535)));
  std::string id = Preferences::getString(kConnectionIdKey, "");
  if (id == "zed-camera") {
    Log::warning("[ZEDStreamReceiverUI] 检测到旧 Preferences ZEDStream.ConnectionId=zed-camera，中转架构下不可用，自动迁移为 zed-relay");
    Preferences::setString(kConnectionIdKey, "zed-relay");
    Preferences::save();
    id = "zed-relay";
  } else if (id.empty()) {
    // The default is only shown here; it reaches the preferences when Connect is clicked.
    id = defaultConnectionId;
  }
  if (connectionIdInput) connectionIdInput->setText(id);

  if (SignalingClient* client = signalingClient.get()) {
    // The objects subscribed to are remembered apart from the public references, so that
    // Unsubscribe removes the listeners from the same objects even if those references are changed
    // later.
    subscribedClient_ = client;
    clientStateId_ = client->OnStateChanged.addListener([this](SignalingState) { UpdateUI(); });
  }
  if (ZEDStreamReceiver* receiver = streamReceiver.get()) {
    subscribedReceiver_ = receiver;
    receiverStateId_ = receiver->OnStateChanged.addListener([this](ReceiverState) { UpdateUI(); });
    statsId_ = receiver->OnStatsUpdated.addListener([this](const std::string& line) {
      if (statsText) statsText->setText(line);
    });
  }
  // Draws the present state once, since the listeners only report later changes.
  UpdateUI();
}

void ZEDStreamReceiverUI::onDestroyed() { Unsubscribe(); }

void ZEDStreamReceiverUI::Unsubscribe() {
  if (SignalingClient* client = subscribedClient_.get()) client->OnStateChanged.removeListener(clientStateId_);
  if (ZEDStreamReceiver* receiver = subscribedReceiver_.get()) {
    receiver->OnStateChanged.removeListener(receiverStateId_);
    receiver->OnStatsUpdated.removeListener(statsId_);
  }
  // With the references cleared, a second call removes nothing.
  subscribedClient_ = nullptr;
  subscribedReceiver_ = nullptr;
}

std::string ZEDStreamReceiverUI::ExtractHost(const std::string& input) {
  std::string text = trim(input);
  if (text.empty()) return {};
  removeAllCaseless(text, "http://");
  removeAllCaseless(text, "https://");
  const auto first = text.find_first_not_of("/ ");
  if (first == std::string::npos) return {};
  text = text.substr(first, text.find_last_not_of("/ ") - first + 1);
  text = text.substr(0, text.find(':'));
  // The host goes into a URL: anything but an address or a name (a path, spaces, '@') is refused.
  return isHostText(text) ? text : std::string();
}

void ZEDStreamReceiverUI::OnConnectClicked() {
  const std::string addressText = serverUrlInput ? trim(serverUrlInput->text()) : std::string();
  const std::string portText = serverPortInput ? trim(serverPortInput->text()) : std::string();
  const std::string id = connectionIdInput ? connectionIdInput->text() : defaultConnectionId;

  // The id is stored in the preferences and sent to the relay: only UTF-8 text can be either.
  if (const std::size_t at = engine::invalidUtf8At(id); at != std::string::npos) {
    // The offset counts from zero, the logged byte from one.
    Log::error(fmt::format("[ZEDStreamReceiverUI] The connection id \"{}\" is not UTF-8 text (byte {}); not connecting",
                           engine::printable(id), at + 1));
    showRefusal(statusText, "连接 ID 不是有效的文本（UTF-8）");
    return;
  }
  const std::string host = ExtractHost(addressText);
  if (trim(host).empty()) {
    showRefusal(statusText, "请输入 PC 信令服务器 IP（如 127.0.0.1）");
    return;
  }
  // The default port stays unless the whole text is a number from 1 to 65535: "9000" is used,
  // while "90a" stops before the end and "70000" is out of range, so both leave defaultPort.
  int port = defaultPort;
  if (!portText.empty()) {
    int parsed = 0;
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), parsed);
    if (ec == std::errc() && end == portText.data() + portText.size() && parsed >= 1 && parsed <= 65535) port = parsed;
  }
  const std::string serverAddress = fmt::format("http://{}:{}", host, port);
  // Stores the extracted host and the port really used, not the raw text, so the next start shows
  // the values this connection was made with.
  Preferences::setString(kServerIpKey, host);
  Preferences::setInt(kServerPortKey, port);
  Preferences::setString(kConnectionIdKey, id);
  if (ZEDStreamReceiver* receiver = streamReceiver.get()) receiver->Connect(serverAddress, id);
}

void ZEDStreamReceiverUI::OnDisconnectClicked() {
  if (ZEDStreamReceiver* receiver = streamReceiver.get()) receiver->Disconnect();
}

void ZEDStreamReceiverUI::UpdateUI() {
  // A missing client counts as Disconnected and a missing receiver as Idle, so the panel can be
  // drawn without either. The buttons follow the signalling state alone.
  const SignalingState s = signalingClient ? signalingClient->State() : SignalingState::Disconnected;
  const ReceiverState r = streamReceiver ? streamReceiver->State() : ReceiverState::Idle;
  if (connectButton) connectButton->setInteractable(s != SignalingState::Connected);
  if (disconnectButton) disconnectButton->setInteractable(s == SignalingState::Connected);
  // Relies on the numeric order of ReceiverState: Idle to Connected (0 to 3) lie below Streaming
  // (4) and show the indicator, while Streaming and Error (5) hide it.
  if (engine::SceneObject* indicator = connectingIndicator.get())
    indicator->setActive(s == SignalingState::Connected && static_cast<int>(r) < static_cast<int>(ReceiverState::Streaming));
  if (!statusText) return;
  const char* text = "";
  Color color = kWhite;
  switch (r) {
    case ReceiverState::Idle: text = "Disconnected"; break;
    case ReceiverState::Connecting: text = "Connecting..."; color = kYellow; break;
    case ReceiverState::WaitingForSender: text = "Waiting for robot..."; color = kYellow; break;
    case ReceiverState::Connected: text = "Connected"; break;
    case ReceiverState::Streaming: text = "Streaming"; color = kGreen; break;
    case ReceiverState::Error: text = "Error"; color = kRed; break;
  }
  statusText->setText(text);
  statusText->setColor(color);
}

std::string ZEDStreamReceiverUI::GetLocalIP() {
  const std::string address = LocalAddress::Find();
  // The fallback covers the case where no local address was found.
  return address.empty() ? "localhost" : address;
}

}  // namespace ZEDStreaming
