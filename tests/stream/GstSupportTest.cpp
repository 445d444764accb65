// What the GStreamer driver relies on: the ICE agent's UPnP discovery can be switched off before
// any description is set, and an offer reaches the element without its inline candidates.
#include <gtest/gtest.h>

#include "stream/webrtc/GstSupport.h"

using namespace ZEDStreaming;

namespace {

TEST(GstSupport, TheIceAgentsUpnpIsSwitchedOff) {
  GstSupport::EnsureInitialised();
  GstElement* webrtc = gst_element_factory_make("webrtcbin", nullptr);
  ASSERT_NE(webrtc, nullptr) << "webrtcbin is missing (gstreamer1.0-plugins-bad, gstreamer1.0-nice)";
  EXPECT_TRUE(GstSupport::DisableUpnp(webrtc));
  gst_object_unref(webrtc);
}

TEST(GstSupport, CandidateLinesAreTakenOutOfTheOfferAndNothingElse) {
  const std::string sdp =
      "v=0\r\n"
      "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n"
      "a=mid:video0\r\n"
      "a=candidate:1 1 UDP 2015363327 10.77.0.1 40289 typ host\r\n"
      "a=candidate:2 1 UDP 1 172.17.0.1 40290 typ host\n"
      "a=end-of-candidates\r\n"
      "a=rtpmap:96 H264/90000\r\n"
      "a=candidate:3 1 UDP 1 10.77.0.1 40291 typ host";
  EXPECT_EQ(GstSupport::WithoutCandidateLines(sdp),
            "v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:video0\r\na=rtpmap:96 H264/90000\r\n");
  EXPECT_EQ(GstSupport::WithoutCandidateLines(""), "");
}

}  // namespace
