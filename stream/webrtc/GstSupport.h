#pragma once
// What every user of GStreamer's WebRTC element here needs, in one place.
#include <gst/gst.h>

#include <string>

namespace ZEDStreaming::GstSupport {

// gst_init, once per process.
void EnsureInitialised();
// The ICE agent's UPnP discovery multicasts onto the network; it must be off before any
// description is set. False when the agent offers no such switch.
bool DisableUpnp(GstElement* webrtcbin);
// The SDP without its a=candidate and a=end-of-candidates lines: the element would check every
// inline candidate itself, past the receiver's filter.
std::string WithoutCandidateLines(const std::string& sdp);

}  // namespace ZEDStreaming::GstSupport
