#pragma once
// The values that pass between the signalling client, the receiver and the WebRTC stack.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZEDStreaming {

enum class RTCSdpType { Offer, Pranswer, Answer, Rollback };

struct RTCSessionDescription {
  RTCSdpType type = RTCSdpType::Offer;
  std::string sdp;
};

struct RTCIceCandidate {
  std::string candidate;                 // "candidate:..." without "a="
  std::optional<std::string> sdpMid;
  std::optional<int> sdpMLineIndex;
};

enum class RTCIceConnectionState { New, Checking, Connected, Completed, Failed, Disconnected, Closed, Max };
enum class RTCPeerConnectionState { New, Connecting, Connected, Disconnected, Failed, Closed };

const char* toString(RTCIceConnectionState state);
const char* toString(RTCPeerConnectionState state);

struct RTCIceServer {
  std::vector<std::string> urls;
  std::string username;
  std::string credential;  // a password credential; never logged
};

struct RTCConfiguration {
  std::vector<RTCIceServer> iceServers;
};

// One entry of a statistics report, the members the receiver reads.
struct RTCInboundRtpStreamStats {
  std::string kind;               // "video" or "audio"
  double timestampUs = 0;         // microseconds
  std::uint64_t bytesReceived = 0;
  std::int64_t packetsLost = 0;
  double jitter = 0;              // seconds
  int frameWidth = 0;
  int frameHeight = 0;
  double framesPerSecond = 0;
};

struct RTCStatsReport {
  bool isError = false;
  std::string error;
  std::vector<RTCInboundRtpStreamStats> inboundRtp;
};

}  // namespace ZEDStreaming
