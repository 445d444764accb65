#pragma once
// The peer connection over GStreamer's WebRTC element: a pipeline holding webrtcbin, and for each
// incoming video stream a branch that depayloads, parses and decodes H.264 and converts it to RGBA
// into an app sink. The element answers on its own threads; everything it reports is handed to
// the main thread, and nothing is ever waited for on its thread. Decoded frames go to the video
// track's handler on the decoder's thread.
#include <memory>

#include "stream/webrtc/PeerConnection.h"

namespace ZEDStreaming {

class GstPeerConnection : public PeerConnection {
 public:
  explicit GstPeerConnection(const RTCConfiguration& configuration);
  ~GstPeerConnection() override;
  GstPeerConnection(const GstPeerConnection&) = delete;
  GstPeerConnection& operator=(const GstPeerConnection&) = delete;

  static PeerConnectionFactory Factory();

  void SetRemoteDescription(const RTCSessionDescription& description, Done done) override;
  void CreateAnswer(DescriptionDone done) override;
  void SetLocalDescription(const RTCSessionDescription& description, Done done) override;
  bool AddIceCandidate(const RTCIceCandidate& candidate) override;
  std::optional<RTCSessionDescription> RemoteDescription() const override;
  RTCIceConnectionState IceConnectionState() const override;
  void GetStats(StatsDone done) override;
  void Close() override;

  struct Shared;  // what the element's threads share with this object

 private:
  std::shared_ptr<Shared> shared_;
  std::optional<RTCSessionDescription> remote_;
};

}  // namespace ZEDStreaming
