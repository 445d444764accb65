#pragma once
// A WebRTC stack for the receiver's tests: it does what it is told, at once, on the main thread,
// and keeps a log of what the receiver asked of it.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "stream/webrtc/PeerConnection.h"

namespace stream_testing {

// The smallest offer the receiver answers: a session with one H.264 video section.
inline constexpr const char* kVideoOffer =
    "v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\na=rtpmap:96 H264/90000\r\n";

struct StackLog {
  int made = 0;
  int closed = 0;
  std::vector<std::string> calls;  // "remote", "answer", "local", "add CANDIDATE mid index", "stats"
  std::string failRemote, failAnswer, failLocal;
  bool refuseToMake = false;
  std::deque<ZEDStreaming::RTCStatsReport> reports;
  ZEDStreaming::RTCConfiguration lastConfiguration;
  class ScriptedPeerConnection* current = nullptr;
};

class ScriptedPeerConnection : public ZEDStreaming::PeerConnection {
 public:
  explicit ScriptedPeerConnection(StackLog& log) : log_(log) { log_.current = this; }
  ~ScriptedPeerConnection() override {
    if (log_.current == this) log_.current = nullptr;
  }

  static ZEDStreaming::PeerConnectionFactory Factory(StackLog& log) {
    return [&log](const ZEDStreaming::RTCConfiguration& configuration) -> std::unique_ptr<ZEDStreaming::PeerConnection> {
      if (log.refuseToMake) throw std::runtime_error("no stack");
      ++log.made;
      log.lastConfiguration = configuration;
      return std::make_unique<ScriptedPeerConnection>(log);
    };
  }

  void SetRemoteDescription(const ZEDStreaming::RTCSessionDescription& d, Done done) override {
    log_.calls.push_back("remote");
    if (log_.failRemote.empty()) remote_ = d;
    done(log_.failRemote);
  }
  void CreateAnswer(DescriptionDone done) override {
    log_.calls.push_back("answer");
    done({ZEDStreaming::RTCSdpType::Answer, "v=0 answer"}, log_.failAnswer);
  }
  void SetLocalDescription(const ZEDStreaming::RTCSessionDescription&, Done done) override {
    log_.calls.push_back("local");
    done(log_.failLocal);
  }
  bool AddIceCandidate(const ZEDStreaming::RTCIceCandidate& c) override {
    log_.calls.push_back("add " + c.candidate + " " + c.sdpMid.value_or("-") + " " + std::to_string(c.sdpMLineIndex.value_or(-1)));
    return true;
  }
  std::optional<ZEDStreaming::RTCSessionDescription> RemoteDescription() const override { return remote_; }
  ZEDStreaming::RTCIceConnectionState IceConnectionState() const override { return ice_; }
  void GetStats(StatsDone done) override {
    log_.calls.push_back("stats");
    if (log_.reports.empty()) return;  // never answers
    const auto report = log_.reports.front();
    log_.reports.pop_front();
    done(report);
  }
  void Close() override { ++log_.closed; }

  // The stack reporting a change of its ICE state.
  void ice(ZEDStreaming::RTCIceConnectionState state) {
    ice_ = state;
    if (OnIceConnectionChange) OnIceConnectionChange(state);
  }
  void connection(ZEDStreaming::RTCPeerConnectionState state) {
    if (OnConnectionStateChange) OnConnectionStateChange(state);
  }

 private:
  StackLog& log_;
  std::optional<ZEDStreaming::RTCSessionDescription> remote_;
  ZEDStreaming::RTCIceConnectionState ice_ = ZEDStreaming::RTCIceConnectionState::New;
};

}  // namespace stream_testing
