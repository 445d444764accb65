/*
 * Receives the sender's WebRTC video: signalling notifications create a peer connection and answer
 * its offer, and decoded frames are carried to the main thread and set on the target image. Frames
 * arrive on the stack's threads and cross over through a hand-off object that belongs to one peer
 * connection; the rest works on the main thread. A generation number, raised when a connection is
 * made or dropped, lets late callbacks and the statistics routine see that their connection is
 * gone. Trouble reported by ICE, the connection or a refused offer leads to a reconnect, with a
 * cooldown once the attempts are used up. Connect must come before a reconnect can work, because
 * it stores the address and connection id that the reconnect uses.
 */
#include "stream/ZEDStreamReceiver.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <string_view>

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "stream/LocalAddress.h"
#include "stream/MainThreadDispatcher.h"
#include "stream/webrtc/GstPeerConnection.h"

namespace ZEDStreaming {

using engine::Log;

namespace {

// Keeps empty pieces, so two spaces in a row shift the later positions: "a  b" gives "a", "" and
// "b". An empty line gives one empty piece.
std::vector<std::string> splitAtSpaces(const std::string& line) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const auto space = line.find(' ', start);
    pieces.push_back(line.substr(start, space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return pieces;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Hands each line of an SDP that holds something to `visit`, without its line end or trailing
// spaces, until `visit` returns false.
template <class Visit>
void forEachSdpLine(std::string_view sdp, Visit visit) {
  std::size_t start = 0;
  while (start < sdp.size()) {
    auto end = sdp.find('\n', start);
    if (end == std::string_view::npos) end = sdp.size();
    std::string_view line = sdp.substr(start, end - start);
    // When the last line has no newline, end is the size of the text and start lands one past it,
    // which ends the loop.
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (!line.empty() && !visit(line)) return;
  }
}

}  // namespace

const char* toString(ReceiverState state) {
  switch (state) {
    case ReceiverState::Idle: return "Idle";
    case ReceiverState::Connecting: return "Connecting";
    case ReceiverState::WaitingForSender: return "WaitingForSender";
    case ReceiverState::Connected: return "Connected";
    case ReceiverState::Streaming: return "Streaming";
    case ReceiverState::Error: return "Error";
  }
  // Reached only by a value outside the enumeration.
  return "";
}

ZEDStreamReceiver::ZEDStreamReceiver() : peerConnectionFactory(GstPeerConnection::Factory()) {}

ZEDStreamReceiver::~ZEDStreamReceiver() {
  // A frame step that is still queued may hold the hand-off for a moment; with the owner cleared
  // it finds nobody to call.
  if (handOff_) handOff_->owner = nullptr;
}

void ZEDStreamReceiver::describe(engine::OperationTable<ZEDStreamReceiver>& ops) {
  ops.add("Connect", &ZEDStreamReceiver::Connect).add("Disconnect", &ZEDStreamReceiver::Disconnect);
}

float ZEDStreamReceiver::Now() { return static_cast<float>(engine::Time::gameTime()); }

// --- life -------------------------------------------------------------------------------------

void ZEDStreamReceiver::onStart() {
  if (!signalingClient) signalingClient = object().getComponent<SignalingClient>();
  if (!signalingClient) {
    Log::error("[ZEDStreamReceiver] No SignalingClient assigned or found on SceneObject.");
    return;
  }
  SignalingClient& client = *signalingClient;
  // Remembered apart from signalingClient, which can be pointed at another client later:
  // onDestroyed must remove the listeners from the client they were added to.
  subscribedClient_ = &client;
  voidSubscriptions_.push_back({&client.OnSenderConnected, client.OnSenderConnected.addListener([this] { OnSenderConnected(); })});
  voidSubscriptions_.push_back({&client.OnSenderDisconnected, client.OnSenderDisconnected.addListener([this] { OnSenderDisconnected(); })});
  sdpSubscription_ = client.OnSdpReceived.addListener([this](const RTCSessionDescription& d) { OnSdpReceived(d); });
  iceSubscription_ = client.OnIceReceived.addListener([this](const RTCIceCandidate& c) { OnIceReceived(c); });
  stateSubscription_ = client.OnStateChanged.addListener([this](SignalingState s) { OnSignalingStateChanged(s); });
  // The drain object is made here, on the main thread, before any stack thread reports a frame.
  MainThreadDispatcher::Enqueue({});
}

void ZEDStreamReceiver::onDestroyed() {
  StopRecovery();
  StopStreaming();
  if (handOff_) handOff_->owner = nullptr;
  // The stored event pointers point into the client, so they may be used only while that client
  // still exists.
  if (SignalingClient* client = subscribedClient_.get()) {
    for (auto& [event, id] : voidSubscriptions_) event->removeListener(id);
    client->OnSdpReceived.removeListener(sdpSubscription_);
    client->OnIceReceived.removeListener(iceSubscription_);
    client->OnStateChanged.removeListener(stateSubscription_);
  }
  voidSubscriptions_.clear();
}

// --- operations -------------------------------------------------------------------------------

void ZEDStreamReceiver::Connect(const std::string& serverUrl, const std::string& connectionId) {
  SignalingClient* client = signalingClient.get();
  if (!client) return;
  // Kept for ReconnectRoutine, which sets both values on the client again, and for
  // HealthCheckLoop, which does nothing without an address.
  serverUrl_ = serverUrl;
  connectionId_ = connectionId;
  reconnectAttempts_ = 0;
  isReconnecting_ = false;
  client->SetServerUrl(serverUrl);
  client->connectionId = connectionId;
  client->Connect();
  // A second Connect replaces the running loop, so two health checks do not run side by side.
  if (healthRoutine_) stopRoutine(healthRoutine_);
  healthRoutine_ = startRoutine(HealthCheckLoop());
}

void ZEDStreamReceiver::Disconnect() {
  if (healthRoutine_) stopRoutine(healthRoutine_);
  healthRoutine_ = {};
  // The user's disconnect is final: no reconnect or cooldown under way may bring the stream back.
  StopRecovery();
  StopStreaming();
  if (SignalingClient* client = signalingClient.get()) client->Disconnect();
  SetState(ReceiverState::Idle);
}

void ZEDStreamReceiver::StopRecovery() {
  if (reconnectRoutine_) stopRoutine(reconnectRoutine_);
  if (cooldownRoutine_) stopRoutine(cooldownRoutine_);
  reconnectRoutine_ = {};
  cooldownRoutine_ = {};
  isReconnecting_ = false;
}

void ZEDStreamReceiver::SetState(ReceiverState state) {
  // Entering the same state again neither notifies nor restarts the stuck clock, so repeated
  // reports of Connecting cannot put off HealthCheckLoop. A change from Connecting to
  // WaitingForSender does restart it.
  if (state_ == state) return;
  state_ = state;
  if (state == ReceiverState::Connecting || state == ReceiverState::WaitingForSender) stuckStateEnteredTime_ = Now();
  OnStateChanged.invoke(state);
}

void ZEDStreamReceiver::PublishStatus(std::string line) {
  connectionStats_ = std::move(line);
  OnStatsUpdated.invoke(connectionStats_);
}

// --- peer connection --------------------------------------------------------------------------

void ZEDStreamReceiver::CreatePeerConnection() {
  // Set before anything can fail, so a failed creation also starts the 1.5 second pause that
  // OnSenderConnected keeps.
  lastPcCreateTime_ = Now();
  RTCConfiguration configuration;
  if (!stunServer.empty()) configuration.iceServers.push_back(RTCIceServer{{stunServer}, "", ""});
  if (!turnServer.empty()) configuration.iceServers.push_back(RTCIceServer{{turnServer}, turnUser, turnPassword});
  std::unique_ptr<PeerConnection> pc = peerConnectionFactory ? peerConnectionFactory(configuration) : nullptr;
  // Thrown to the callers, which catch it and trigger a reconnect. Up to this point pc_, the
  // generation and the hand-off are unchanged.
  if (!pc) throw std::runtime_error("the WebRTC stack made no peer connection");
  // The callers see to it that pc_ is empty here: OnSenderConnected runs StopStreaming first, and
  // OnSdpReceived creates a connection only when there is none. Closing an old connection is not
  // done here.
  pc_ = std::move(pc);
  ++pcGeneration_;
  // A new hand-off for this connection: frame handlers of an earlier track hold weak pointers to
  // the earlier one, so their frames cannot appear in this stream.
  handOff_ = std::make_shared<FrameHandOff>();
  handOff_->owner = this;
  counters_ = {};
  rateWindowFrames_ = 0;
  rateWindowStart_ = engine::Time::realtimeSinceStartup();

  pc_->OnIceCandidate = [this](const RTCIceCandidate& candidate) {
    if (SignalingClient* client = signalingClient.get()) client->SendIce(candidate);
  };
  pc_->OnIceConnectionChange = [this](RTCIceConnectionState state) { OnIceConnectionChange(state); };
  pc_->OnConnectionStateChange = [this](RTCPeerConnectionState state) { OnConnectionStateChange(state); };
  pc_->OnTrack = [this](const RTCTrackEvent& event) { OnTrack(event); };
}

void ZEDStreamReceiver::OnIceConnectionChange(RTCIceConnectionState state) {
  switch (state) {
    case RTCIceConnectionState::Connected:
    case RTCIceConnectionState::Completed:
      // Stays set until StopStreaming. It lets a later Disconnected count as a loss, where the
      // same state before the first connection is ignored.
      wasStreaming_ = true;
      reconnectAttempts_ = 0;
      // Must come before the statistics routine starts, because that routine's loop runs only in
      // the Streaming state. Connected and Completed may both arrive for one connection, hence the
      // stop of an earlier routine below.
      SetState(ReceiverState::Streaming);
      if (statsRoutine_) stopRoutine(statsRoutine_);
      statsRoutine_ = startRoutine(UpdateStats(pcGeneration_));
      break;
    case RTCIceConnectionState::Failed:
      if (isReconnecting_) break;
      PublishStatus(fmt::format("ICE: {}", toString(state)));
      TriggerReconnect();
      break;
    // ICE can come back from Disconnected by itself, so this path waits for the grace period and
    // lets CheckIceRecovery decide. Failed, above, triggers the reconnect at once.
    case RTCIceConnectionState::Disconnected:
      if (!wasStreaming_ || isReconnecting_) break;
      PublishStatus(fmt::format("ICE: {}", toString(state)));
      if (iceCheckRoutine_) stopRoutine(iceCheckRoutine_);
      iceCheckRoutine_ = startRoutine(CheckIceRecovery());
      break;
    default:
      break;
  }
}

void ZEDStreamReceiver::OnConnectionStateChange(RTCPeerConnectionState state) {
  Log::info(fmt::format("[ZEDStreamReceiver] Connection state: {}", toString(state)));
  // One loss can be reported both here and through the ICE state. Whichever comes first sets the
  // flag, and the other is then ignored.
  if (isReconnecting_) return;
  if (state == RTCPeerConnectionState::Failed || (state == RTCPeerConnectionState::Disconnected && wasStreaming_))
    TriggerReconnect();
}

void ZEDStreamReceiver::OnTrack(const RTCTrackEvent& event) {
  if (event.kind != "video" || !event.videoTrack) return;
  // The track's handler may outlive this connection's hand-off. A weak pointer keeps it from
  // holding the hand-off alive, and the handler does not capture the receiver at all.
  std::weak_ptr<FrameHandOff> weak = handOff_;
  event.videoTrack->setFrameHandler([weak](const VideoTexture& frame) {
    if (auto handOff = weak.lock()) OnVideoFrame(handOff, frame);
  });
}

// --- frame hand-off ---------------------------------------------------------------------------

void ZEDStreamReceiver::OnVideoFrame(const std::shared_ptr<FrameHandOff>& handOff, const VideoTexture& frame) {
  // The frame is stored before the flag is raised, so a queued step finds this frame or a newer
  // one. If frames 2 and 3 arrive before the step for frame 1 runs, the step shows frame 3 alone:
  // three decoded, one shown.
  handOff->latestFrame.store(frame);
  handOff->framesDecoded.fetch_add(1, std::memory_order_relaxed);
  if (handOff->framePending.exchange(1) != 0) return;  // the queued step will show this frame
  try {
    std::weak_ptr<FrameHandOff> weak = handOff;
    MainThreadDispatcher::Enqueue([weak] {
      // The owner is looked at here, on the main thread, and not in the frame handler. The local
      // shared pointer keeps the hand-off alive even if a listener stops the stream while the
      // frame is being shown.
      auto h = weak.lock();
      if (h && h->owner) h->owner->ShowPendingFrame();
    });
  } catch (...) {
    handOff->framePending.store(0);  // so that the next frame tries again
  }
}

void ZEDStreamReceiver::ShowPendingFrame() {
  if (!handOff_) return;
  // Cleared before the frame is loaded. In the other order, a frame stored between the load and
  // the clearing would queue no step and would stay unseen until the next one came. The price of
  // this order is that one frame may be shown twice.
  handOff_->framePending.exchange(0);
  const VideoTexture frame = handOff_->latestFrame.load();
  if (frame) OnVideoTextureReceived(frame);
}

void ZEDStreamReceiver::OnVideoTextureReceived(const VideoTexture& texture) {
  currentTexture_ = texture;
  counters_.framesShown += 1;
  counters_.framesDecoded = handOff_ ? handOff_->framesDecoded.load(std::memory_order_relaxed) : counters_.framesShown;
  counters_.width = texture->width;
  counters_.height = texture->height;
  ++rateWindowFrames_;
  const double now = engine::Time::realtimeSinceStartup();
  // The rate is measured over windows of at least one second of real time: 61 shown frames in 1.02
  // s give 59.8. It counts shown frames, not decoded ones.
  if (now - rateWindowStart_ >= 1.0) {
    counters_.framesPerSecond = static_cast<double>(rateWindowFrames_) / (now - rateWindowStart_);
    rateWindowFrames_ = 0;
    rateWindowStart_ = now;
  }
  if (StreamImage* image = targetImage.get()) {
    image->setTexture(texture);
    if (flipVertical) image->uvRect = UvRect{0, 1, 1, -1};
    // The fit is computed again only when the texture's size differs from the last one fitted
    // here, not for every frame.
    if (fitToImage && (texture->width != lastTexW_ || texture->height != lastTexH_)) {
      FitTextureToImage();
      lastTexW_ = texture->width;
      lastTexH_ = texture->height;
    }
  }
  // Invoked for every frame shown, not just the first, so listeners should be cheap and able to
  // take repeated calls.
  OnVideoStarted.invoke(texture);
}

// Largest size with the texture's aspect ratio that fits the space. 1920x1080 in 1000x1000 has
// aspect 1.78 against 1, so the width limits it: 1000 by 562.5. 1080x1920 in the same space gives
// 562.5 by 1000. Sizes that cannot be used give a default Size.
ZEDStreamReceiver::Size ZEDStreamReceiver::FitSize(int textureWidth, int textureHeight, float availableWidth,
                                                   float availableHeight) {
  if (textureWidth <= 0 || textureHeight <= 0 || availableWidth <= 1 || availableHeight <= 1) return {};
  const float aspect = static_cast<float>(textureWidth) / static_cast<float>(textureHeight);
  if (aspect > availableWidth / availableHeight) return {availableWidth, availableWidth / aspect};
  return {aspect * availableHeight, availableHeight};
}

void ZEDStreamReceiver::FitTextureToImage() {
  StreamImage* image = targetImage.get();
  if (!image || !currentTexture_ || currentTexture_->width == 0 || currentTexture_->height == 0) return;
  StreamRect& rect = image->rect();
  // With all four anchors at the parent's middle, the rectangle is centred and does not stretch
  // with the parent, so width and height alone set its size.
  rect.anchorMinX = rect.anchorMinY = rect.anchorMaxX = rect.anchorMaxY = 0.5f;
  float available[2] = {StreamImage::kScreenWidth, StreamImage::kScreenHeight};
  if (engine::Transform* parent = image->transform().parent())
    if (StreamRect* parentRect = parent->object().getComponent<StreamRect>()) {
      available[0] = parentRect->width;
      available[1] = parentRect->height;
    }
  // A parent without a usable size yet leaves the image's width and height as they were, instead
  // of overwriting them with FitSize's default result.
  if (available[0] <= 1 || available[1] <= 1) return;
  const Size size = FitSize(currentTexture_->width, currentTexture_->height, available[0], available[1]);
  rect.width = size.width;
  rect.height = size.height;
}

// --- signalling handlers ----------------------------------------------------------------------

void ZEDStreamReceiver::OnSenderConnected() {
  // A connection may already have been made for an offer that came before this notification.
  // Without the pause, the notification would tear down that connection along with its offer.
  if (Now() - lastPcCreateTime_ < 1.5f) {
    Log::info("[ZEDStreamReceiver] Debouncing sender connect (PC creation cooldown)");
    return;
  }
  try {
    // Closes the previous connection and moves the generation on, so answers still being made for
    // it are dropped.
    StopStreaming();
    pendingIceCandidates_.clear();
    sdpReceived_ = false;
    reconnectAttempts_ = 0;
    // Must be false before the creation below: if that fails, TriggerReconnect would return at
    // once while the flag was set.
    isReconnecting_ = false;
    CreatePeerConnection();
    SetState(ReceiverState::Connected);
  } catch (const std::exception& e) {
    Log::error(std::string("[ZEDStreamReceiver] OnSenderConnected failed: ") + e.what() + ", will retry via reconnect");
    TriggerReconnect();
  }
}

void ZEDStreamReceiver::OnSenderDisconnected() {
  Log::info("[ZEDStreamReceiver] Sender disconnect message from signaling (ignoring — ICE monitoring handles real disconnects)");
  // The peer connection is kept and its frames are still shown. The new state ends UpdateStats and
  // starts the clock that HealthCheckLoop reads.
  SetState(ReceiverState::WaitingForSender);
}

void ZEDStreamReceiver::OnSignalingStateChanged(SignalingState state) {
  // A signalling error also reads as Idle. HealthCheckLoop does not watch that state, so recovery
  // from here is left to the client's own reconnection.
  if (state == SignalingState::Disconnected || state == SignalingState::Error) SetState(ReceiverState::Idle);
}

void ZEDStreamReceiver::OnSdpReceived(const RTCSessionDescription& description) {
  if (pc_ && sdpReceived_) return;  // a duplicate offer for this peer connection
  // The stack would answer anything that parses, even an offer with nothing to show: the sender
  // would then wait on a connection that never carries video while the panel reads Connected.
  if (const std::string why = OfferRefusal(description.sdp); !why.empty()) {
    Log::error(fmt::format("[ZEDStreamReceiver] Offer refused: {} ({} bytes)", why, description.sdp.size()));
    SetState(ReceiverState::Error);
    TriggerReconnect();
    return;
  }
  // The offer can arrive before the sender's connect notification, so the connection is made on
  // demand.
  if (!pc_) {
    try {
      CreatePeerConnection();
    } catch (const std::exception& e) {
      Log::error(std::string("[ZEDStreamReceiver] Peer connection for the offer failed: ") + e.what());
      TriggerReconnect();
      return;
    }
  }
  // Set before the offer is applied, which finishes later in a callback, so that a second copy
  // arriving in between is dropped.
  sdpReceived_ = true;
  HandleSdpOffer(description);
}

// Needs a peer connection. The steps run as a chain of callbacks: set the offer, add the
// candidates, create the answer, set it locally, send it. An error at one step sets the Error
// state and ends the chain, so no answer is sent.
void ZEDStreamReceiver::HandleSdpOffer(const RTCSessionDescription& offer) {
  const std::uint64_t generation = pcGeneration_;
  // Checked first in each callback. With generation 3 at the start, StopStreaming makes it 4 and a
  // new connection 5, so a late callback of the first connection sees 5 and returns, although pc_
  // is set again.
  auto current = [this, generation] { return pc_ && pcGeneration_ == generation; };
  pc_->SetRemoteDescription(offer, [this, current, offer](const std::string& error) {
    if (!current()) return;
    if (!error.empty()) {
      Log::error("[ZEDStreamReceiver] Setting the offer failed: " + error);
      SetState(ReceiverState::Error);
      return;
    }
    // WebRTC accepts remote candidates only after the remote description is set, so the ones that
    // came early waited in the queue until now.
    for (const RTCIceCandidate& candidate : pendingIceCandidates_) pc_->AddIceCandidate(candidate);
    pendingIceCandidates_.clear();
    ParseAndAddInlineCandidates(offer.sdp);
    pc_->CreateAnswer([this, current](const RTCSessionDescription& answer, const std::string& answerError) {
      if (!current()) return;
      if (!answerError.empty()) {
        Log::error("[ZEDStreamReceiver] Creating the answer failed: " + answerError);
        SetState(ReceiverState::Error);
        return;
      }
      pc_->SetLocalDescription(answer, [this, current, answer](const std::string& localError) {
        if (!current()) return;
        if (!localError.empty()) {
          Log::error("[ZEDStreamReceiver] Setting the answer failed: " + localError);
          SetState(ReceiverState::Error);
          return;
        }
        // Sent only once the stack has accepted the answer as its local description, so the sender
        // does not act on an answer this side could not apply.
        if (SignalingClient* client = signalingClient.get()) client->SendSdp(answer);
      });
    });
  });
}

void ZEDStreamReceiver::OnIceReceived(const RTCIceCandidate& candidate) {
  // Candidates are queued for an existing connection only; without one they are dropped.
  if (!pc_) return;
  if (!IsCandidateReachable(candidate.candidate)) return;
  bool remoteSet = false;
  if (sdpReceived_) {
    try {
      const auto remote = pc_->RemoteDescription();
      remoteSet = remote && !remote->sdp.empty();
    } catch (...) {
      // A failure to read the description counts as not set yet, and the candidate goes to the
      // queue.
      remoteSet = false;
    }
  }
  if (remoteSet) {
    pc_->AddIceCandidate(candidate);
    return;
  }
  // Bounds the queue when an offer does not come. The warning is logged once, until StopStreaming
  // clears the flag.
  if (pendingIceCandidates_.size() >= kMaxPendingCandidates) {
    if (!pendingOverflowLogged_)
      Log::warning(fmt::format("[ZEDStreamReceiver] More than {} candidates before the offer; dropping the rest",
                               kMaxPendingCandidates));
    pendingOverflowLogged_ = true;
    return;
  }
  pendingIceCandidates_.push_back(candidate);
}

// --- candidates -------------------------------------------------------------------------------

std::string ZEDStreamReceiver::GetIpPrefix(const std::string& address) {
  const auto first = address.find('.');
  if (first == std::string::npos) return {};
  const auto second = address.find('.', first + 1);
  return address.substr(0, first) + "." + address.substr(first + 1, second - first - 1) + ".";
}

bool ZEDStreamReceiver::IsCandidateReachable(const std::string& candidate) {
  if (candidate.empty()) return false;
  const std::vector<std::string> pieces = splitAtSpaces(candidate);
  if (pieces.size() < 6) return true;
  const std::string& address = pieces[4];
  std::string type = "host";
  for (std::size_t i = 0; i < pieces.size(); ++i)
    if (pieces[i] == "typ") {
      if (i + 1 < pieces.size()) type = pieces[i + 1];
      break;
    }
  // These addresses belong to a NAT or a relay and normally lie outside the local network, so the
  // prefix comparison below would turn them away.
  if (type == "srflx" || type == "relay") return true;
  if (address.starts_with("127.")) return false;
  if (address.starts_with("172.")) {
    const std::string second = address.substr(4, address.find('.', 4) - 4);
    int octet = 0;
    auto [end, ec] = std::from_chars(second.data(), second.data() + second.size(), octet);
    // Rejects 172.17 to 172.31 before the headset's own address is considered. 172.16 and 172.32
    // go on to the prefix comparison, as does a second part that is not a plain number.
    if (ec == std::errc() && end == second.data() + second.size() && octet >= 17 && octet <= 31) return false;
  }
  const std::string own = LocalAddress::Find();
  if (own.empty()) return true;
  const std::string ownPrefix = GetIpPrefix(own);
  return !ownPrefix.empty() && ownPrefix == GetIpPrefix(address);
}

std::vector<RTCIceCandidate> ZEDStreamReceiver::InlineCandidates(const std::string& sdp) {
  std::vector<RTCIceCandidate> found;
  int mLine = -1;
  std::string mid = "0";
  forEachSdpLine(sdp, [&](std::string_view line) {
    if (line.starts_with("m=")) {
      ++mLine;
    } else if (line.starts_with("a=mid:")) {
      mid = trimmed(std::string(line.substr(6)));
    } else if (line.starts_with("a=candidate:")) {
      // Removing "a=" leaves the form in which separate candidates arrive, starting with
      // "candidate:". The index is that of the latest m= line, counted from 0; a candidate before
      // the first m= line also gets 0.
      found.push_back(RTCIceCandidate{std::string(line.substr(2)), mid, mLine < 0 ? 0 : mLine});
    }
    return true;
  });
  return found;
}

// Returns an empty string for an offer that can be answered, otherwise the reason for the log. It
// passes with "v=0", "m=video 9 UDP/TLS/RTP/SAVPF 96 97" and "a=rtpmap:96 H264/90000": 96 is
// listed in an active video section and maps to H264.
std::string ZEDStreamReceiver::OfferRefusal(const std::string& sdp) {
  bool sawVersion = false, sawVideo = false, answerable = false;
  bool inVideo = false;
  std::vector<std::string_view> formats;  // the payload types of the current video section
  forEachSdpLine(sdp, [&](std::string_view line) {
    if (!sawVersion) {
      // A session description opens with its version line; anything else is not one.
      sawVersion = line == "v=0";
      // False ends the walk, so only the first line that holds something is tested for the
      // version.
      return sawVersion;
    }
    if (line.starts_with("m=")) {
      // m=<media> <port> <proto> <format> ...; port 0 is a section the sender itself turned off.
      std::vector<std::string_view> words;
      for (std::size_t at = 2; at < line.size();) {
        const auto space = line.find(' ', at);
        const auto stop = space == std::string_view::npos ? line.size() : space;
        if (stop > at) words.push_back(line.substr(at, stop - at));
        at = stop + 1;
      }
      inVideo = words.size() >= 4 && words[0] == "video" && words[1] != "0" &&
                words[2].find("RTP/") != std::string_view::npos;
      // Also counts a section that is turned off, so such an offer is refused for lacking H.264
      // and not for lacking a video section.
      sawVideo |= !words.empty() && words[0] == "video";
      // Replaces the previous section's payload types. A line with fewer than four words gives an
      // empty range, because begin() + 3 could lie past the end.
      formats.assign(words.size() >= 4 ? words.begin() + 3 : words.end(), words.end());
      return true;
    }
    if (!inVideo || !line.starts_with("a=rtpmap:")) return true;
    // a=rtpmap:<payload type> <encoding>/<clock rate>
    const std::string_view map = line.substr(9);
    const auto space = map.find(' ');
    if (space == std::string_view::npos) return true;
    const std::string_view payload = map.substr(0, space);
    const std::string_view encoding = map.substr(space + 1, map.find('/', space + 1) - space - 1);
    const bool h264 = encoding.size() == 4 && std::toupper(static_cast<unsigned char>(encoding[0])) == 'H' &&
                      encoding.substr(1) == "264";
    // The payload type must also stand on the section's m= line; a mapping for an unlisted number
    // does not count. The first match ends the walk.
    answerable = h264 && std::find(formats.begin(), formats.end(), payload) != formats.end();
    return !answerable;
  });
  if (answerable) return {};
  if (!sawVersion) return "it is not a session description";
  if (!sawVideo) return "it has no video section";
  return "it offers no H.264 video";
}

void ZEDStreamReceiver::ParseAndAddInlineCandidates(const std::string& sdp) {
  if (sdp.empty() || !pc_) return;
  for (const RTCIceCandidate& candidate : InlineCandidates(sdp))
    if (IsCandidateReachable(candidate.candidate)) pc_->AddIceCandidate(candidate);
}

// --- statistics -------------------------------------------------------------------------------

engine::Routine ZEDStreamReceiver::UpdateStats(std::uint64_t pcGeneration) {
  // Starting from zero makes the first report show 0 kbps, since a rate needs two samples.
  lastBytesReceived_ = 0;
  lastStatsTimestamp_ = 0;
  while (state_ == ReceiverState::Streaming && pc_) {
    co_await engine::waitSeconds(statsInterval);
    if (!pc_) co_return;
    struct Arrival {
      bool arrived = false;
      RTCStatsReport report;
    };
    // Shared with the callback, which may come after this routine was stopped.
    auto arrival = std::make_shared<Arrival>();
    pc_->GetStats([arrival](const RTCStatsReport& r) {
      arrival->report = r;
      arrival->arrived = true;
    });
    // A plain pointer in the condition: GCC 12 mishandles a shared pointer captured there.
    const Arrival* waiting = arrival.get();
    // The wait also ends when the connection is dropped or replaced, so a report that does not
    // arrive cannot hold the routine for ever.
    co_await engine::waitUntil([waiting, this, pcGeneration] {
      return waiting->arrived || !pc_ || pcGeneration_ != pcGeneration;
    });
    if (!pc_ || pcGeneration_ != pcGeneration || state_ != ReceiverState::Streaming) co_return;
    const RTCStatsReport& report = arrival->report;
    // Goes back to the loop's head, where the routine waits for statsInterval again before it
    // asks.
    if (report.isError) continue;
    const RTCInboundRtpStreamStats* video = nullptr;
    for (const auto& entry : report.inboundRtp)
      if (entry.kind == "video") {
        video = &entry;
        break;
      }
    if (!video) continue;
    const double t = video->timestampUs / 1000000.0;
    // Kilobits per second between two samples: 1,000,000 bytes at 10 s and 1,250,000 at 11 s give
    // 250,000 * 8 / 1 / 1000 = 2000.
    double rate = 0;
    // A counter that went backwards (a new stream behind the same entry) starts the count again.
    if (lastBytesReceived_ != 0 && lastStatsTimestamp_ > 0 && t - lastStatsTimestamp_ > 0 &&
        video->bytesReceived >= lastBytesReceived_)
      rate = static_cast<double>(video->bytesReceived - lastBytesReceived_) * 8.0 / (t - lastStatsTimestamp_) / 1000.0;
    lastBytesReceived_ = video->bytesReceived;
    lastStatsTimestamp_ = t;
    PublishStatus(fmt::format("Video: {}x{} | {:.0f} fps | ", video->frameWidth, video->frameHeight, video->framesPerSecond) +
                  fmt::format("{:.0f} kbps | ", rate) +
                  fmt::format("Lost: {} | Jitter: {:.1f}ms", video->packetsLost, video->jitter * 1000.0));
  }
}

// --- recovery ---------------------------------------------------------------------------------

void ZEDStreamReceiver::TriggerReconnect() {
  if (isReconnecting_) return;
  // With a maximum of 3, three calls in a row start a reconnect and the fourth starts the
  // cooldown, which sets the count to 0 and begins again. A connected ICE state or a new sender
  // also resets the count.
  if (reconnectAttempts_ < maxReconnectAttempts) {
    ++reconnectAttempts_;
    // Set before the routine starts: StopStreaming, which the routine calls, spares
    // reconnectRoutine_ only while this flag is set.
    isReconnecting_ = true;
    reconnectRoutine_ = startRoutine(ReconnectRoutine());
  } else {
    PublishStatus(fmt::format("Reconnect cooling down (attempted {} times)", maxReconnectAttempts));
    cooldownRoutine_ = startRoutine(CooldownAndRetry());
  }
}

engine::Routine ZEDStreamReceiver::ReconnectRoutine() {
  Log::info(fmt::format("[ZEDStreamReceiver] Starting reconnect (attempt {}/{})...", reconnectAttempts_, maxReconnectAttempts));
  try {
    StopStreaming();
  } catch (const std::exception& e) {
    Log::error(std::string("[ZEDStreamReceiver] StopStreaming error during reconnect: ") + e.what());
  }
  // StopStreaming has just cleared the flag. It must be set during the wait below, so that further
  // failure reports do not start a second reconnect.
  isReconnecting_ = true;
  SetState(ReceiverState::Connecting);
  co_await engine::waitSeconds(reconnectDelay_);
  SignalingClient* client = signalingClient.get();
  if (!serverUrl_.empty() && !connectionId_.empty() && client) {
    client->SetServerUrl(serverUrl_);
    client->connectionId = connectionId_;
    client->ForceReconnect();
  } else {
    SetState(ReceiverState::Error);
  }
  // The handle is dropped as the routine ends, so a later StopRecovery or StopStreaming does not
  // try to stop a finished routine.
  reconnectRoutine_ = {};
  isReconnecting_ = false;
}

engine::Routine ZEDStreamReceiver::CooldownAndRetry() {
  isReconnecting_ = true;
  co_await engine::waitSeconds(cooldownSeconds_);
  Log::info("[ZEDStreamReceiver] Cooldown finished, resetting counter and retrying...");
  reconnectAttempts_ = 0;
  // Must be cleared before TriggerReconnect, which does nothing while it is set.
  isReconnecting_ = false;
  cooldownRoutine_ = {};
  TriggerReconnect();
}

engine::Routine ZEDStreamReceiver::CheckIceRecovery() {
  co_await engine::waitSeconds(iceDisconnectGracePeriod_);
  // Cleared before TriggerReconnect, which leads to StopStreaming; with the handle still set, that
  // could stop the very routine running here.
  iceCheckRoutine_ = {};
  if (!pc_) co_return;
  const RTCIceConnectionState state = pc_->IceConnectionState();
  if (state != RTCIceConnectionState::Connected && state != RTCIceConnectionState::Completed) TriggerReconnect();
}

// Runs until Disconnect or a new Connect stops it. It looks every 10 s, so it acts up to that much
// after the timeout: with a timeout of 30 s and a state entered at 4 s, the check at 30 s sees 26
// and waits, and the one at 40 s sees 36 and reconnects.
engine::Routine ZEDStreamReceiver::HealthCheckLoop() {
  stuckStateEnteredTime_ = Now();
  while (true) {
    co_await engine::waitSeconds(10.0);
    if (isReconnecting_) continue;
    if (state_ != ReceiverState::Connecting && state_ != ReceiverState::WaitingForSender) continue;
    const float stuck = Now() - stuckStateEnteredTime_;
    if (stuck <= StuckStateTimeout) continue;
    Log::warning(fmt::format("[ZEDStreamReceiver] Stuck in {} state for {:.0f}s, triggering reconnect...", toString(state_), stuck));
    if (SignalingClient* client = signalingClient.get(); client && !serverUrl_.empty()) {
      client->ForceReconnect();
      // Restarted by hand, because SetState leaves the clock alone when the state stays the same;
      // otherwise the next check would reconnect again.
      stuckStateEnteredTime_ = Now();
    }
  }
}

void ZEDStreamReceiver::StopStreaming() {
  if (statsRoutine_) stopRoutine(statsRoutine_);
  if (iceCheckRoutine_) stopRoutine(iceCheckRoutine_);
  statsRoutine_ = {};
  iceCheckRoutine_ = {};
  // While the flag is set the caller may be ReconnectRoutine itself, which must not be stopped
  // from within.
  if (!isReconnecting_ && reconnectRoutine_) {
    stopRoutine(reconnectRoutine_);
    reconnectRoutine_ = {};
  }
  isReconnecting_ = false;
  if (pc_) {
    // pc_ is emptied and the generation raised before Close, so callbacks that Close may set off
    // find their connection no longer current.
    std::unique_ptr<PeerConnection> pc = std::move(pc_);
    ++pcGeneration_;
    pc->Close();
  }
  // A frame step already queued for this connection then finds no owner, so it cannot show a frame
  // after the stop.
  if (handOff_) handOff_->owner = nullptr;
  handOff_.reset();
  pendingIceCandidates_.clear();
  pendingOverflowLogged_ = false;
  sdpReceived_ = false;
  wasStreaming_ = false;
  currentTexture_.reset();
  connectionStats_.clear();
  // Invoked on every call, even when no video was shown, so listeners must accept it without a
  // preceding OnVideoStarted.
  OnVideoStopped.invoke();
}

}  // namespace ZEDStreaming
