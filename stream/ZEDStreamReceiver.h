#pragma once
// Receives the stereo camera's live video from the PC relay over WebRTC and shows it on a panel
// image. It answers the sender's offer (it never offers and sends no media), exchanges candidates
// through the signalling client, keeps only the remote candidates it can reach on the local
// network, publishes a statistics line while streaming, and recovers by itself: a bounded series
// of reconnects with a cooldown, a grace period after an ICE disconnect, and a health check that
// renews a signalling session stuck without a sender.
//
// Main thread only, except the video track's frame handler: frames reach the main thread through
// the MainThreadDispatcher, coalesced so that at most one step waits and it shows the newest frame.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Operations.h"
#include "engine/Scene.h"
#include "stream/SignalingClient.h"
#include "stream/StreamImage.h"
#include "stream/webrtc/PeerConnection.h"

namespace ZEDStreaming {

enum class ReceiverState : std::int32_t { Idle = 0, Connecting = 1, WaitingForSender = 2, Connected = 3, Streaming = 4, Error = 5 };
const char* toString(ReceiverState state);

class ZEDStreamReceiver : public engine::Component {
  ENGINE_COMPONENT(ZEDStreamReceiver)
 public:
  ZEDStreamReceiver();
  ~ZEDStreamReceiver() override;
  ZEDStreamReceiver(const ZEDStreamReceiver&) = delete;
  ZEDStreamReceiver& operator=(const ZEDStreamReceiver&) = delete;
  static void describe(engine::OperationTable<ZEDStreamReceiver>& ops);

  // Settings.
  engine::Ref<SignalingClient> signalingClient;
  engine::Ref<StreamImage> targetImage;
  std::string stunServer;
  std::string turnServer;
  std::string turnUser;
  std::string turnPassword;  // never logged
  bool fitToImage = true;
  bool flipVertical = false;
  int maxReconnectAttempts = 20;
  float statsInterval = 3.0f;
  // Remote candidates kept while no offer has been applied; later ones are dropped.
  static constexpr std::size_t kMaxPendingCandidates = 256;
  static constexpr float StuckStateTimeout = 30.0f;

  // The WebRTC stack; the GStreamer driver unless a test puts a scripted one in.
  PeerConnectionFactory peerConnectionFactory;

  ReceiverState State() const { return state_; }
  const VideoTexture& CurrentTexture() const { return currentTexture_; }
  const std::string& ConnectionStats() const { return connectionStats_; }

  engine::Event<ReceiverState> OnStateChanged;
  engine::Event<const VideoTexture&> OnVideoStarted;
  engine::Event<> OnVideoStopped;
  engine::Event<const std::string&> OnStatsUpdated;

  void Connect(const std::string& serverUrl, const std::string& connectionId);
  void Disconnect();

  // The candidate filter: whether a remote candidate line is worth checking from here.
  static bool IsCandidateReachable(const std::string& candidate);
  static std::string GetIpPrefix(const std::string& address);
  // The a=candidate lines of an SDP with the m-line index and mid they belong to.
  static std::vector<RTCIceCandidate> InlineCandidates(const std::string& sdp);
  // Why an offer cannot be answered here, or empty when it can: it must be a session description
  // with a video section carrying H.264, the one video the receiving branch decodes.
  static std::string OfferRefusal(const std::string& sdp);
  // Letterboxing: the size of a texture fitted into an available size (0 x 0 when nothing fits).
  struct Size {
    float width = 0, height = 0;
  };
  static Size FitSize(int textureWidth, int textureHeight, float availableWidth, float availableHeight);

  // What an operator looks at: frames shown on this peer connection, their size and rate.
  struct VideoCounters {
    std::uint64_t framesShown = 0;
    std::uint64_t framesDecoded = 0;  // by the stack, shown or coalesced away
    int width = 0, height = 0;
    double framesPerSecond = 0;
  };
  const VideoCounters& Counters() const { return counters_; }
  bool HasPeerConnection() const { return pc_ != nullptr; }
  bool IsReconnecting() const { return isReconnecting_; }
  int ReconnectAttempts() const { return reconnectAttempts_; }
  std::size_t PendingCandidateCount() const { return pendingIceCandidates_.size(); }

 protected:
  void onStart() override;
  void onDestroyed() override;

 private:
  // What the stack's thread shares with the main thread: the newest frame and the pending flag.
  // Held by a shared pointer so that a frame reported after this receiver is gone harms nothing.
  // The newest frame, exchanged whole under a short lock (the standard library's atomic shared
  // pointer is not understood by ThreadSanitizer).
  class FrameSlot {
   public:
    void store(VideoTexture frame) {
      std::lock_guard lock(mutex_);
      frame_.swap(frame);
    }  // the frame replaced is released after the lock
    VideoTexture load() const {
      std::lock_guard lock(mutex_);
      return frame_;
    }

   private:
    mutable std::mutex mutex_;
    VideoTexture frame_;
  };
  struct FrameHandOff {
    FrameSlot latestFrame;
    std::atomic<int> framePending{0};
    std::atomic<std::uint64_t> framesDecoded{0};
    ZEDStreamReceiver* owner = nullptr;  // main thread only
  };

  void CreatePeerConnection();
  void HandleSdpOffer(const RTCSessionDescription& offer);
  void ParseAndAddInlineCandidates(const std::string& sdp);
  void OnSenderConnected();
  void OnSenderDisconnected();
  void OnSdpReceived(const RTCSessionDescription& description);
  void OnIceReceived(const RTCIceCandidate& candidate);
  void OnSignalingStateChanged(SignalingState state);
  void OnIceConnectionChange(RTCIceConnectionState state);
  void OnConnectionStateChange(RTCPeerConnectionState state);
  void OnTrack(const RTCTrackEvent& event);
  static void OnVideoFrame(const std::shared_ptr<FrameHandOff>& handOff, const VideoTexture& frame);
  void ShowPendingFrame();
  void OnVideoTextureReceived(const VideoTexture& texture);
  void FitTextureToImage();
  void SetState(ReceiverState state);
  void PublishStatus(std::string line);
  void TriggerReconnect();
  void StopStreaming();
  void StopRecovery();
  engine::Routine UpdateStats(std::uint64_t pcGeneration);
  engine::Routine ReconnectRoutine();
  engine::Routine CooldownAndRetry();
  engine::Routine CheckIceRecovery();
  engine::Routine HealthCheckLoop();
  static float Now();

  ReceiverState state_ = ReceiverState::Idle;
  VideoTexture currentTexture_;
  std::string connectionStats_;
  std::unique_ptr<PeerConnection> pc_;
  std::uint64_t pcGeneration_ = 0;  // changes with every peer connection made or closed
  std::vector<RTCIceCandidate> pendingIceCandidates_;
  bool pendingOverflowLogged_ = false;
  bool sdpReceived_ = false;
  engine::RoutineHandle statsRoutine_, iceCheckRoutine_, reconnectRoutine_, cooldownRoutine_, healthRoutine_;
  bool isReconnecting_ = false;
  int reconnectAttempts_ = 0;
  std::uint64_t lastBytesReceived_ = 0;
  double lastStatsTimestamp_ = 0;
  float lastPcCreateTime_ = -3.4028235e38f;
  float stuckStateEnteredTime_ = 0;
  std::string serverUrl_;
  std::string connectionId_;
  float reconnectDelay_ = 3.0f;
  float iceDisconnectGracePeriod_ = 15.0f;
  float cooldownSeconds_ = 60.0f;
  bool wasStreaming_ = false;
  int lastTexW_ = 0, lastTexH_ = 0;
  std::shared_ptr<FrameHandOff> handOff_;
  VideoCounters counters_;
  double rateWindowStart_ = 0;
  std::uint64_t rateWindowFrames_ = 0;
  std::vector<std::pair<engine::Event<>*, int>> voidSubscriptions_;
  int sdpSubscription_ = 0, iceSubscription_ = 0, stateSubscription_ = 0;
  engine::Ref<SignalingClient> subscribedClient_;
};

}  // namespace ZEDStreaming
