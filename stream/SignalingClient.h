#pragma once
// The headset's side of the relay's signalling service: plain HTTP with polling. It makes a session
// and a connection, polls for the relay's messages once a second, turns them into notifications for
// the receiver, and posts the receiver's answer and local candidates. An expired session is made
// again; an error is reported and, while automatic reconnection is on, a reconnect follows.
//
// Main thread only. Each exchange is a routine that waits on the engine's HTTP requests; every
// request has a time-out, so no exchange can wait for ever.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/HttpRequest.h"
#include "engine/Operations.h"
#include "engine/Scene.h"
#include "stream/webrtc/RtcTypes.h"

namespace ZEDStreaming {

enum class SignalingState : std::int32_t { Disconnected = 0, Connecting = 1, Connected = 2, Error = 3 };
const char* toString(SignalingState state);

class SignalingClient : public engine::Component {
  ENGINE_COMPONENT(SignalingClient)
 public:
  SignalingClient();
  static void describe(engine::OperationTable<SignalingClient>& ops);

  // Settings.
  std::string serverHost = "127.0.0.1";
  int serverPort = 8888;
  std::string connectionId = "zed-camera";
  float pollInterval = 1.0f;
  float reconnectDelay = 3.0f;
  bool autoReconnect = true;
  // Real seconds a signalling request may take before it counts as failed.
  double requestTimeout = 10.0;

  SignalingState State() const { return state_; }
  const std::string& StatusMessage() const { return statusMessage_; }
  const std::string& ConnectionId() const { return connectionId; }
  bool HasSession() const { return sessionId_.has_value(); }
  std::int64_t LastPollTime() const { return lastPollTime_; }

  engine::Event<> OnSenderConnected;
  engine::Event<> OnSenderDisconnected;
  engine::Event<const RTCSessionDescription&> OnSdpReceived;
  engine::Event<const RTCIceCandidate&> OnIceReceived;
  engine::Event<SignalingState> OnStateChanged;
  engine::Event<const std::string&> OnError;

  void Connect();
  void DoConnect();
  void ForceReconnect();
  void Disconnect();
  void DisconnectInternal();
  void Reconnect();

  std::string ServerUrl() const;
  void SetServerUrl(const std::string& url);
  void SetServer(const std::string& host, int port);
  void SetConnectionId(const std::string& id) { connectionId = id; }
  void SetRoom(const std::string& id) { connectionId = id; }

  // Return at once; never fail to the caller.
  void SendSdp(const RTCSessionDescription& description);
  void SendIce(const RTCIceCandidate& candidate);

  // The headset's clock in 100 ns ticks since 0001-01-01 UTC. Tests pin it; null restores the
  // system clock.
  using TicksSource = std::int64_t (*)();
  static void SetUtcTicksSource(TicksSource source);
  static std::int64_t UtcNowTicks();
  static constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;
  // Messages older than this (ms, by the headset's clock) are dropped.
  static constexpr std::int64_t kStaleAfterMs = 30000;

  // A session id is used as a header value: printable ASCII only.
  static bool IsValidSessionId(const std::string& id);

 protected:
  void onDestroyed() override;

 private:
  struct Post {
    std::string path;
    std::string body;
    std::string sessionId;
    std::string baseUrl;
  };

  engine::Routine ConnectSequence(std::uint64_t generation);
  engine::Routine PollLoop(std::uint64_t generation);
  // Stops the connect sequence, the poll loop and a session re-creation in flight.
  void StopActive();
  bool Current(std::uint64_t generation) const { return generation == generation_; }
  std::shared_ptr<engine::HttpRequest> Request(engine::HttpRequest::Method method, const std::string& url,
                                               const std::string* sessionId);
  // Deletes the connection (when one was made) and then the session, on copies of their ids.
  void StartTeardown(bool withConnection);
  void ForgetSession();
  void HttpPost(const std::string& path, std::string body);
  void SendNextPost();
  // The members of one relay message that the client reads.
  struct Message {
    std::string type, message, sdp, candidate, sdpMid, datetime;
    int sdpMLineIndex = 0;
  };
  void ProcessMessage(const Message& message);
  void NotifySenderConnected();
  void HandleError(const std::string& message);
  void SetState(SignalingState state);
  void SetStatus(std::string status) { statusMessage_ = std::move(status); }
  static std::string FailureText(const engine::HttpResponse& response);
  static bool Succeeded(const engine::HttpResponse& response);

  SignalingState state_ = SignalingState::Disconnected;
  std::string statusMessage_;
  std::optional<std::string> sessionId_;
  std::int64_t lastPollTime_ = 0;
  engine::RoutineHandle connectRoutine_;
  engine::RoutineHandle pollRoutine_;
  std::uint64_t generation_ = 0;
  std::shared_ptr<engine::HttpRequest> inFlight_;  // of the connect sequence or the poll loop
  std::string baseUrl_;
  bool senderNotified_ = false;
  std::deque<Post> posts_;
  std::shared_ptr<engine::HttpRequest> postInFlight_;
};

}  // namespace ZEDStreaming

