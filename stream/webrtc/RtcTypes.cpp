/*
 * Turns the two WebRTC state enums into fixed English names through one overload each, returning
 * string literals that callers may keep and must not free.
 */
#include "stream/webrtc/RtcTypes.h"

namespace ZEDStreaming {

const char* toString(RTCIceConnectionState state) {
  switch (state) {
    case RTCIceConnectionState::New: return "New";
    case RTCIceConnectionState::Checking: return "Checking";
    case RTCIceConnectionState::Connected: return "Connected";
    case RTCIceConnectionState::Completed: return "Completed";
    case RTCIceConnectionState::Failed: return "Failed";
    case RTCIceConnectionState::Disconnected: return "Disconnected";
    case RTCIceConnectionState::Closed: return "Closed";
    case RTCIceConnectionState::Max: return "Max";
  }
  // Reached only by a value outside the enumerators, such as a cast 8; the result is then empty,
  // not null.
  return "";
}

// The numbering differs from the ICE enum: 3 is Disconnected here but Completed there, so a cast
// between them would give the wrong name.
const char* toString(RTCPeerConnectionState state) {
  switch (state) {
    case RTCPeerConnectionState::New: return "New";
    case RTCPeerConnectionState::Connecting: return "Connecting";
    case RTCPeerConnectionState::Connected: return "Connected";
    case RTCPeerConnectionState::Disconnected: return "Disconnected";
    case RTCPeerConnectionState::Failed: return "Failed";
    case RTCPeerConnectionState::Closed: return "Closed";
  }
  return "";
}

}  // namespace ZEDStreaming
