#pragma once
// The WebRTC stack as the receiver uses it: one interface, with a driver over GStreamer's WebRTC
// element (GstPeerConnection) for the application and a scripted one in the tests.
//
// Threads: every notification and every completion callback is delivered on the main thread (the
// driver hands what the stack reports on its own threads over to the main thread), except the
// video track's frame handler, which runs on whatever thread decoded the frame.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "stream/webrtc/RtcTypes.h"
#include "stream/webrtc/VideoFrame.h"

namespace ZEDStreaming {

// A remote video track; the stack calls the frame handler for each decoded picture.
class RemoteVideoTrack {
 public:
  using FrameHandler = std::function<void(const VideoTexture&)>;
  void setFrameHandler(FrameHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
  }
  // Stack side, any thread.
  void deliver(const VideoTexture& frame) {
    std::lock_guard lock(mutex_);
    if (handler_) handler_(frame);
  }

 private:
  std::mutex mutex_;
  FrameHandler handler_;
};

struct RTCTrackEvent {
  std::string kind;  // "video" or "audio"
  std::shared_ptr<RemoteVideoTrack> videoTrack;  // set for video
};

class PeerConnection {
 public:
  // Empty error text means success.
  using Done = std::function<void(const std::string& error)>;
  using DescriptionDone = std::function<void(const RTCSessionDescription& description, const std::string& error)>;
  using StatsDone = std::function<void(const RTCStatsReport& report)>;

  virtual ~PeerConnection() = default;

  std::function<void(const RTCIceCandidate&)> OnIceCandidate;
  std::function<void(RTCIceConnectionState)> OnIceConnectionChange;
  std::function<void(RTCPeerConnectionState)> OnConnectionStateChange;
  std::function<void(const RTCTrackEvent&)> OnTrack;

  virtual void SetRemoteDescription(const RTCSessionDescription& description, Done done) = 0;
  virtual void CreateAnswer(DescriptionDone done) = 0;
  virtual void SetLocalDescription(const RTCSessionDescription& description, Done done) = 0;
  // False when the stack refuses the candidate.
  virtual bool AddIceCandidate(const RTCIceCandidate& candidate) = 0;
  // Empty when no remote description is set.
  virtual std::optional<RTCSessionDescription> RemoteDescription() const = 0;
  virtual RTCIceConnectionState IceConnectionState() const = 0;
  virtual void GetStats(StatsDone done) = 0;
  // After Close no notification or callback is delivered any more.
  virtual void Close() = 0;
};

using PeerConnectionFactory = std::function<std::unique_ptr<PeerConnection>(const RTCConfiguration&)>;

}  // namespace ZEDStreaming
