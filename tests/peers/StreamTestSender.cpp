// The test-side sending peer of the camera stream: a test picture (one solid colour) encoded as
// H.264 and offered over WebRTC through the relay's signalling dialect, as the PC's sender does.
//
//   stream-test-sender --relay http://HOST:PORT --id CONNECTION_ID [--width W] [--height H]
//                      [--fps N] [--color RRGGBB] [--stamp-log FILE]
//
// With --stamp-log, every picture carries its number (from 1) in its top rows as 24 blocks of
// 16 x 16 pixels, most significant bit first, white for 1 and black for 0, and one line
// "NUMBER MONOTONIC_NS" per picture goes to FILE when the picture is handed to the encoder.
//
// It makes a session and joins the connection id; each time the relay says "connect" (a receiver
// is there) it builds a fresh sending pipeline and offers; it applies the answer and the
// candidates it is sent. SIGTERM or SIGINT leave the connection and end it.
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "stream/webrtc/GstSupport.h"

using Json = nlohmann::ordered_json;

namespace {

std::atomic<bool> stopRequested{false};
void onSignal(int) { stopRequested = true; }

struct Options {
  std::string stampLog;
  std::string relay = "http://127.0.0.1:8888";
  std::string id = "zed-relay";
  int width = 640, height = 480, fps = 30;
  unsigned color = 0x3080c0;
};

struct Outbox {
  std::mutex mutex;
  std::deque<std::pair<std::string, Json>> posts;  // path, body
  void push(std::string path, Json body) {
    std::lock_guard lock(mutex);
    posts.emplace_back(std::move(path), std::move(body));
  }
  bool pop(std::pair<std::string, Json>& out) {
    std::lock_guard lock(mutex);
    if (posts.empty()) return false;
    out = std::move(posts.front());
    posts.pop_front();
    return true;
  }
};

Options options;
Outbox outbox;
GstElement* pipeline = nullptr;
GstElement* webrtc = nullptr;

void onIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer) {
  outbox.push("/signaling/candidate", Json{{"connectionId", options.id},
                                           {"candidate", candidate},
                                           {"sdpMid", ""},
                                           {"sdpMLineIndex", mline}});
}

// On the element's thread: set the offer locally (no waiting) and queue it for the relay.
void onOfferCreated(GstPromise* promise, gpointer) {
  const GstStructure* reply = gst_promise_get_reply(promise);
  GstWebRTCSessionDescription* offer = nullptr;
  if (reply) gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
  gst_promise_unref(promise);
  if (!offer) {
    std::cerr << "sender: no offer\n";
    return;
  }
  g_signal_emit_by_name(webrtc, "set-local-description", offer, nullptr);
  gchar* text = gst_sdp_message_as_text(offer->sdp);
  outbox.push("/signaling/offer", Json{{"connectionId", options.id}, {"sdp", text}, {"type", "offer"}, {"polite", false}});
  g_free(text);
  gst_webrtc_session_description_free(offer);
}

constexpr int kStampBits = 24, kStampBlock = 16;
std::FILE* stampFile = nullptr;
std::uint32_t stampNumber = 0;

// On the streaming thread, before the encoder: the picture's number into its luma plane.
GstPadProbeReturn stampPicture(GstPad*, GstPadProbeInfo* info, gpointer) {
  GstBuffer* buffer = gst_pad_probe_info_get_buffer(info);
  if (!buffer) return GST_PAD_PROBE_OK;
  buffer = gst_buffer_make_writable(buffer);
  GST_PAD_PROBE_INFO_DATA(info) = buffer;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) return GST_PAD_PROBE_OK;
  const std::uint32_t number = ++stampNumber;
  const int stride = (options.width + 3) / 4 * 4;  // I420 luma rows
  for (int bit = 0; bit < kStampBits && (bit + 1) * kStampBlock <= options.width; ++bit) {
    const std::uint8_t value = (number >> (kStampBits - 1 - bit)) & 1 ? 235 : 16;
    for (int y = 0; y < kStampBlock; ++y)
      std::memset(map.data + static_cast<std::size_t>(y) * stride + bit * kStampBlock, value, kStampBlock);
  }
  gst_buffer_unmap(buffer, &map);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(stampFile, "%u %lld\n", number, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stampFile);
  return GST_PAD_PROBE_OK;
}

void stopPipeline() {
  if (!pipeline) return;
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  pipeline = webrtc = nullptr;
}

void startAndOffer() {
  stopPipeline();
  char description[1024];
  std::snprintf(description, sizeof description,
                "videotestsrc is-live=true pattern=solid-color foreground-color=0xff%06x ! "
                "video/x-raw,format=I420,width=%d,height=%d,framerate=%d/1 ! identity name=stamp ! videoconvert ! "
                "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=30 ! "
                "video/x-h264,profile=constrained-baseline ! rtph264pay config-interval=-1 pt=96 ! "
                "application/x-rtp,media=video,encoding-name=H264,payload=96,clock-rate=90000 ! "
                "webrtcbin name=send bundle-policy=max-bundle",
                options.color, options.width, options.height, options.fps);
  GError* error = nullptr;
  pipeline = gst_parse_launch(description, &error);
  if (!pipeline) {
    std::cerr << "sender: " << (error ? error->message : "no pipeline") << "\n";
    std::exit(2);
  }
  if (stampFile) {
    GstElement* stamp = gst_bin_get_by_name(GST_BIN(pipeline), "stamp");
    GstPad* pad = gst_element_get_static_pad(stamp, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, stampPicture, nullptr, nullptr);
    gst_object_unref(pad);
    gst_object_unref(stamp);
  }
  webrtc = gst_bin_get_by_name(GST_BIN(pipeline), "send");
  gst_object_unref(webrtc);  // the pipeline keeps it
  if (!ZEDStreaming::GstSupport::DisableUpnp(webrtc)) std::cerr << "sender: UPnP could not be switched off\n";
  g_signal_connect(webrtc, "on-ice-candidate", G_CALLBACK(onIceCandidate), nullptr);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstPromise* promise = gst_promise_new_with_change_func(onOfferCreated, nullptr, nullptr);
  g_signal_emit_by_name(webrtc, "create-offer", nullptr, promise);
}

void applyAnswer(const std::string& sdpText) {
  if (!webrtc) return;
  GstSDPMessage* sdp = nullptr;
  if (gst_sdp_message_new_from_text(sdpText.c_str(), &sdp) != GST_SDP_OK) return;
  GstWebRTCSessionDescription* answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
  g_signal_emit_by_name(webrtc, "set-remote-description", answer, nullptr);
  gst_webrtc_session_description_free(answer);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--relay") options.relay = value;
    else if (key == "--id") options.id = value;
    else if (key == "--width") options.width = std::stoi(value);
    else if (key == "--height") options.height = std::stoi(value);
    else if (key == "--fps") options.fps = std::stoi(value);
    else if (key == "--color") options.color = static_cast<unsigned>(std::stoul(value, nullptr, 16));
    else if (key == "--stamp-log") options.stampLog = value;
    else {
      std::cerr << "sender: unknown option " << key << "\n";
      return 2;
    }
  }
  if (!options.stampLog.empty() && !(stampFile = std::fopen(options.stampLog.c_str(), "w"))) {
    std::cerr << "sender: cannot write " << options.stampLog << "\n";
    return 2;
  }
  std::signal(SIGTERM, onSignal);
  std::signal(SIGINT, onSignal);
  ZEDStreaming::GstSupport::EnsureInitialised();

  httplib::Client relay(options.relay);
  relay.set_connection_timeout(5);
  relay.set_read_timeout(5);
  std::string session;
  while (!stopRequested && session.empty()) {
    if (auto r = relay.Put("/signaling", "", "application/json"); r && r->status == 200)
      session = Json::parse(r->body, nullptr, false).value("sessionId", "");
    if (session.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  const httplib::Headers headers{{"Session-Id", session}};
  relay.Put("/signaling/connection", headers, Json{{"connectionId", options.id}, {"polite", false}}.dump(),
            "application/json");
  std::cerr << "sender: joined " << options.id << " as " << session << "\n";

  while (!stopRequested) {
    if (auto r = relay.Get("/signaling?fromtime=0", headers); r && r->status == 200) {
      const Json reply = Json::parse(r->body, nullptr, false);
      if (reply.is_object() && reply.contains("messages"))
        for (const Json& m : reply["messages"]) {
          const std::string type = m.value("type", "");
          if (type == "connect") {
            startAndOffer();
          } else if (type == "answer") {
            applyAnswer(m.value("sdp", ""));
          } else if (type == "candidate" && webrtc) {
            g_signal_emit_by_name(webrtc, "add-ice-candidate", static_cast<guint>(m.value("sdpMLineIndex", 0)),
                                  m.value("candidate", "").c_str());
          }
        }
    }
    std::pair<std::string, Json> post;
    while (outbox.pop(post)) relay.Post(post.first, headers, post.second.dump(), "application/json");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  relay.Delete("/signaling/connection", headers, Json{{"connectionId", options.id}}.dump(), "application/json");
  relay.Delete("/signaling", headers);
  stopPipeline();
  return 0;
}
