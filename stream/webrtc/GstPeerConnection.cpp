/*
 * Answers WebRTC offers through GStreamer's webrtcbin and turns the H.264 video it receives into
 * RGBA frames. The constructor builds a pipeline holding only webrtcbin; the decoding branch is
 * added when a video pad appears, and its frames go to the track on the streaming thread. Other
 * events and the promise replies are posted to the main thread, where they are dropped once the
 * connection is closed. GStreamer callbacks hold weak pointers to one shared state, so a late one
 * cannot reach a destroyed connection. After Close, new requests return without calling their
 * callback.
 */
#include "stream/webrtc/GstPeerConnection.h"

#include <gst/app/gstappsink.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>

#include "engine/Log.h"
#include "engine/MainThread.h"
#include "stream/webrtc/GstSupport.h"

namespace ZEDStreaming {

using engine::Log;

// The connection holds the lasting reference. Callbacks keep weak pointers and lock them for the
// length of one call, so the state outlives a callback already running but is not kept alive by
// one still waiting.
struct GstPeerConnection::Shared {
  GstElement* pipeline = nullptr;
  GstElement* webrtc = nullptr;
  GstPeerConnection* owner = nullptr;  // main thread only; null once closed
  // Set once, by the first Close, and read from any thread to stop work early.
  std::atomic<bool> closed{false};
  // A copy of the element's state, so that the main thread can read it without asking the element.
  std::atomic<int> iceState{static_cast<int>(RTCIceConnectionState::New)};
  std::shared_ptr<RemoteVideoTrack> track;  // made on the streaming thread, read there only
  // Decoded-frame counters for the statistics (the element's own carry no size or rate).
  std::mutex framesMutex;
  // framesMutex guards the members from here down: onSample writes them on the streaming thread,
  // and the statistics reply reads the size and the recent frames.
  int width = 0, height = 0;
  std::deque<double> recentFrames;  // steady seconds of the last frames, one second's worth
  std::uint64_t sequence = 0;
};

namespace {

using SharedPtr = std::shared_ptr<GstPeerConnection::Shared>;
using WeakShared = std::weak_ptr<GstPeerConnection::Shared>;

// The steady clock keeps the one-second frame window right when the wall clock is changed.
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// GStreamer callbacks carry a plain pointer, so each registration gets its own heap copy of the
// weak pointer and owns it. The two delete functions differ only in the signature that closures
// and destroy notifications ask for.
WeakShared* newWeak(const SharedPtr& shared) { return new WeakShared(shared); }
void deleteWeak(gpointer data, GClosure*) { delete static_cast<WeakShared*>(data); }
void deleteWeakNotify(gpointer data) { delete static_cast<WeakShared*>(data); }

// Runs `work` on the main thread while the connection is still open.
template <class F>
void toMainThread(const WeakShared& weak, F work) {
  // The checks run inside the posted job, on the thread that also clears owner, so owner cannot
  // vanish between the check and the call. Capturing the weak pointer keeps a queued job from
  // prolonging the state's life.
  engine::postToMainThread([weak, work = std::move(work)]() mutable {
    const SharedPtr shared = weak.lock();
    if (!shared || shared->closed.load() || !shared->owner) return;
    work(*shared->owner);
  });
}

// Returns an empty text for success. Callers use it from the promise's change function, where the
// wait does not block; an interrupted or expired promise gives "no reply".
std::string promiseError(GstPromise* promise) {
  if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) return "no reply";
  const GstStructure* reply = gst_promise_get_reply(promise);
  // A reply without a structure is a success: there is nothing to report.
  if (!reply) return {};
  if (gst_structure_has_field(reply, "error")) {
    // gst_structure_get hands out a copy of the GError, which has to be freed here after its
    // message is copied.
    GError* error = nullptr;
    gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
    std::string text = error && error->message ? error->message : "failed";
    if (error) g_error_free(error);
    return text;
  }
  return {};
}

// The caller owns the returned description and must free it; on null, error says why.
GstWebRTCSessionDescription* makeDescription(const RTCSessionDescription& description, std::string& error) {
  GstSDPMessage* sdp = nullptr;
  if (gst_sdp_message_new_from_text(description.sdp.c_str(), &sdp) != GST_SDP_OK || !sdp) {
    error = "the SDP does not parse";
    return nullptr;
  }
  GstWebRTCSDPType type = GST_WEBRTC_SDP_TYPE_OFFER;
  switch (description.type) {
    case RTCSdpType::Offer: type = GST_WEBRTC_SDP_TYPE_OFFER; break;
    case RTCSdpType::Pranswer: type = GST_WEBRTC_SDP_TYPE_PRANSWER; break;
    case RTCSdpType::Answer: type = GST_WEBRTC_SDP_TYPE_ANSWER; break;
    case RTCSdpType::Rollback: type = GST_WEBRTC_SDP_TYPE_ROLLBACK; break;
  }
  // The new description takes over the parsed message, so sdp is not freed separately.
  return gst_webrtc_session_description_new(type, sdp);
}

// A promise whose reply is handed to the main thread; the change function runs on the element's
// thread, where the promise is already answered, so gst_promise_wait returns at once there.
struct PromiseJob {
  // Weak, so that an unanswered promise does not keep the shared state alive.
  WeakShared weak;
  std::function<void(GstPromise*, const WeakShared&)> onReply;
};

void onPromise(GstPromise* promise, gpointer data) {
  auto* job = static_cast<PromiseJob*>(data);
  job->onReply(promise, job->weak);
  // Drops the reference made in newPromise. The reply belongs to the promise, so onReply must copy
  // what it needs before returning.
  gst_promise_unref(promise);
}

// The promise owns the job and deletes it through the notify function. The caller only passes the
// promise to a signal; onPromise releases it.
GstPromise* newPromise(const SharedPtr& shared, std::function<void(GstPromise*, const WeakShared&)> onReply) {
  auto* job = new PromiseJob{shared, std::move(onReply)};
  return gst_promise_new_with_change_func(onPromise, job, [](gpointer d) { delete static_cast<PromiseJob*>(d); });
}

// Leaves the unreserved URL characters alone and writes other bytes as a percent sign and two hex
// digits. A ':' or '@' in a user name or password would otherwise split the TURN URL in the wrong
// place: "a:b" becomes "a%3Ab", as ':' is 0x3A.
std::string percentEncoded(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Reading the bytes as unsigned keeps c >> 4 within 0 to 15 for non-ASCII text and is what
  // std::isalnum requires.
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// "stun:host:port" (the usual URL form) to the element's "stun://host:port".
std::string elementUrl(const std::string& url, const char* scheme) {
  std::string rest = url;
  for (const std::string& prefix : {std::string(scheme) + "://", std::string(scheme) + ":"})
    if (rest.starts_with(prefix)) {
      rest = rest.substr(prefix.size());
      break;
    }
  // Returned without the scheme, which the caller puts in front again; a TURN URL needs the
  // credentials in between.
  return rest;
}

// --- element signals (element or streaming threads) --------------------------------------------

void onIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
  const WeakShared& weak = *static_cast<WeakShared*>(data);
  // The text is copied because it belongs to the signal emission. The signal gives only the m-line
  // index, so the mid stays unset.
  RTCIceCandidate c{candidate ? candidate : "", std::nullopt, static_cast<int>(mline)};
  toMainThread(weak, [c](GstPeerConnection& pc) {
    if (pc.OnIceCandidate) pc.OnIceCandidate(c);
  });
}

void onIceState(GObject* webrtc, GParamSpec*, gpointer data) {
  const WeakShared& weak = *static_cast<WeakShared*>(data);
  GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
  g_object_get(webrtc, "ice-connection-state", &state, nullptr);
  // The cast keeps the number, so the values of RTCIceConnectionState must match GStreamer's enum.
  const auto ours = static_cast<RTCIceConnectionState>(static_cast<int>(state));
  // Stored at once on this thread, so IceConnectionState can already be ahead of the event still
  // waiting for the main thread.
  if (const SharedPtr shared = weak.lock()) shared->iceState.store(static_cast<int>(ours));
  toMainThread(weak, [ours](GstPeerConnection& pc) {
    if (pc.OnIceConnectionChange) pc.OnIceConnectionChange(ours);
  });
}

void onConnectionState(GObject* webrtc, GParamSpec*, gpointer data) {
  const WeakShared& weak = *static_cast<WeakShared*>(data);
  GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
  g_object_get(webrtc, "connection-state", &state, nullptr);
  // The same numeric match is needed between RTCPeerConnectionState and its GStreamer counterpart.
  const auto ours = static_cast<RTCPeerConnectionState>(static_cast<int>(state));
  toMainThread(weak, [ours](GstPeerConnection& pc) {
    if (pc.OnConnectionStateChange) pc.OnConnectionStateChange(ours);
  });
}

// Runs on the streaming thread for each sample the sink offers. It copies the pixels into a frame
// of its own, since the buffer goes back to GStreamer, updates the counters and passes the frame
// to the track.
GstFlowReturn onSample(GstAppSink* sink, gpointer data) {
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_OK;
  const SharedPtr shared = static_cast<WeakShared*>(data)->lock();
  GstVideoInfo info;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstVideoFrame mapped;
  // The order matters: the caps must be read into info before the buffer can be mapped with it,
  // and a successful map must be the last condition because only this branch unmaps.
  if (shared && !shared->closed.load() && buffer && gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
      gst_video_frame_map(&mapped, &info, buffer, GST_MAP_READ)) {
    auto frame = std::make_shared<VideoFrame>();
    frame->width = GST_VIDEO_INFO_WIDTH(&info);
    frame->height = GST_VIDEO_INFO_HEIGHT(&info);
    // Four bytes per RGBA pixel, packed: a frame 1280 wide has rows of 5120 bytes.
    const std::size_t row = static_cast<std::size_t>(frame->width) * 4;
    frame->rgba.resize(row * static_cast<std::size_t>(frame->height));
    const auto* source = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0);
    // Copied row by row because the source stride may be larger than a packed row.
    for (int y = 0; y < frame->height; ++y)
      std::memcpy(frame->rgba.data() + row * static_cast<std::size_t>(y), source + static_cast<std::ptrdiff_t>(y) * stride, row);
    gst_video_frame_unmap(&mapped);
    frame->decodedAtSeconds = steadySeconds();
    {
      std::lock_guard lock(shared->framesMutex);
      frame->sequence = ++shared->sequence;
      shared->width = frame->width;
      shared->height = frame->height;
      shared->recentFrames.push_back(frame->decodedAtSeconds);
      // Keeps one second of frames counted back from the newest: a frame at 10.5 s removes those
      // before 9.5 s. The frame just added is never removed, so the length of the queue is the
      // frame rate.
      while (!shared->recentFrames.empty() && shared->recentFrames.front() < frame->decodedAtSeconds - 1.0)
        shared->recentFrames.pop_front();
    }
    // Delivered after the lock is released, so the track's handler does not run while holding
    // framesMutex.
    if (shared->track) shared->track->deliver(frame);
  }
  gst_sample_unref(sample);
  // A sample that could not be used is skipped; an error result here would stop the stream.
  return GST_FLOW_OK;
}

GstElement* make(const char* factory) {
  GstElement* element = gst_element_factory_make(factory, nullptr);
  // Throwing with the element's name lets onPadAdded report which plugin is missing.
  if (!element) throw std::runtime_error(std::string("GStreamer element missing: ") + factory);
  return element;
}

void onPadAdded(GstElement*, GstPad* pad, gpointer data) {
  // webrtcbin announces its sink pads through this signal as well; only source pads carry received
  // media.
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  const WeakShared& weak = *static_cast<WeakShared*>(data);
  const SharedPtr shared = weak.lock();
  if (!shared || shared->closed.load()) return;
  // The current caps may not be set yet; the query then tells what the pad can carry.
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (!caps) caps = gst_pad_query_caps(pad, nullptr);
  const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
  const char* media = s ? gst_structure_get_string(s, "media") : nullptr;
  const char* encoding = s ? gst_structure_get_string(s, "encoding-name") : nullptr;
  const bool video = media && std::strcmp(media, "video") == 0;
  const bool h264 = encoding && g_ascii_strcasecmp(encoding, "H264") == 0;
  // media and encoding point into the caps, so the comparisons have to be finished before this
  // release.
  if (caps) gst_caps_unref(caps);

  GstElement* pipeline = shared->pipeline;
  if (!video || !h264) {
    // Not something this receiver shows: drain it.
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    // The pad is linked even though its data is unwanted: pushing into an unlinked pad is a flow
    // error that can stop the stream.
    gst_bin_add(GST_BIN(pipeline), sink);
    gst_element_sync_state_with_parent(sink);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    if (video) toMainThread(weak, [](GstPeerConnection&) { Log::warning("[ZEDStreamReceiver] A video track that is not H.264 is ignored"); });
    return;
  }
  // GStreamer calls this from C code, which an exception must not cross, so a missing element ends
  // in a log entry here.
  try {
    // The queue gives decoding its own thread, so slow frames do not hold up webrtcbin. The RTP
    // payload is then unpacked, parsed, decoded and converted before the sink hands it to
    // onSample.
    GstElement* queue = make("queue");
    GstElement* depay = make("rtph264depay");
    GstElement* parse = make("h264parse");
    GstElement* decode = make("avdec_h264");
    GstElement* convert = make("videoconvert");
    GstElement* sink = make("appsink");
    GstCaps* rgba = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBA", nullptr);
    // The caps force the RGBA layout onSample relies on. Without sync, frames are passed on as
    // they arrive rather than held for the clock; with at most two buffers and drop on, a slow
    // reader loses the oldest frame instead of building up delay.
    g_object_set(sink, "caps", rgba, "sync", FALSE, "max-buffers", 2, "drop", TRUE, nullptr);
    gst_caps_unref(rgba);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, newWeak(shared), deleteWeakNotify);
    // Made before the pad is linked, so that it exists when the first sample arrives.
    shared->track = std::make_shared<RemoteVideoTrack>();
    gst_bin_add_many(GST_BIN(pipeline), queue, depay, parse, decode, convert, sink, nullptr);
    gst_element_link_many(queue, depay, parse, decode, convert, sink, nullptr);
    // Started from the sink back to the queue, so each element's downstream neighbour is ready
    // before it can push data.
    for (GstElement* e : {sink, convert, decode, parse, depay, queue}) gst_element_sync_state_with_parent(e);
    // Linked last: an element that has not been started refuses incoming data.
    GstPad* sinkPad = gst_element_get_static_pad(queue, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    RTCTrackEvent event{"video", shared->track};
    toMainThread(weak, [event](GstPeerConnection& pc) {
      if (pc.OnTrack) pc.OnTrack(event);
    });
  } catch (const std::exception& e) {
    const std::string text = e.what();
    toMainThread(weak, [text](GstPeerConnection&) { Log::error("[ZEDStreamReceiver] " + text); });
  }
}

// Called on whichever thread posted the message, so the error text is copied and logged from the
// main thread. The connection is not closed here.
GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    const std::string text = error && error->message ? error->message : "unknown";
    if (error) g_error_free(error);
    toMainThread(*static_cast<WeakShared*>(data), [text](GstPeerConnection&) {
      Log::warning("[ZEDStreamReceiver] GStreamer: " + text);
    });
  }
  return GST_BUS_PASS;
}

}  // namespace

// --- the connection ---------------------------------------------------------------------------

PeerConnectionFactory GstPeerConnection::Factory() {
  // The result is never null: a constructor failure leaves the factory as an exception.
  return [](const RTCConfiguration& configuration) -> std::unique_ptr<PeerConnection> {
    return std::make_unique<GstPeerConnection>(configuration);
  };
}

GstPeerConnection::GstPeerConnection(const RTCConfiguration& configuration) : shared_(std::make_shared<Shared>()) {
  // Must come before any other GStreamer call.
  GstSupport::EnsureInitialised();
  shared_->owner = this;
  shared_->pipeline = gst_pipeline_new(nullptr);
  shared_->webrtc = gst_element_factory_make("webrtcbin", nullptr);
  if (!shared_->pipeline || !shared_->webrtc) {
    // The destructor does not run when a constructor throws, so whichever of the two was made is
    // released here.
    if (shared_->pipeline) gst_object_unref(shared_->pipeline);
    if (shared_->webrtc) gst_object_unref(shared_->webrtc);
    shared_->pipeline = shared_->webrtc = nullptr;
    throw std::runtime_error("GStreamer's webrtcbin is not available");
  }
  // The bin takes ownership of webrtcbin, which is why Close releases only the pipeline.
  gst_bin_add(GST_BIN(shared_->pipeline), shared_->webrtc);
  // Not fatal: the connection goes on after the warning.
  if (!GstSupport::DisableUpnp(shared_->webrtc)) Log::warning("[ZEDStreamReceiver] The ICE agent's UPnP could not be switched off");

  for (const RTCIceServer& server : configuration.iceServers)
    for (const std::string& url : server.urls) {
      if (url.starts_with("stun:")) {
        // The element has a single STUN property, so the last STUN URL wins, whereas TURN servers
        // are added one by one. Other schemes are ignored.
        g_object_set(shared_->webrtc, "stun-server", ("stun://" + elementUrl(url, "stun")).c_str(), nullptr);
      } else if (url.starts_with("turn:") || url.starts_with("turns:")) {
        const bool secure = url.starts_with("turns:");
        const std::string full = std::string(secure ? "turns://" : "turn://") + percentEncoded(server.username) + ":" +
                                 percentEncoded(server.credential) + "@" + elementUrl(url, secure ? "turns" : "turn");
        gboolean added = FALSE;
        g_signal_emit_by_name(shared_->webrtc, "add-turn-server", full.c_str(), &added);
        // The URL carries the credential: it is never written to the log.
        if (!added) Log::warning("[ZEDStreamReceiver] The TURN server was not accepted");
      }
    }

  // Handlers are connected before the pipeline starts, so that no early state change, candidate or
  // pad is missed. Each gets its own weak pointer, freed when it is disconnected.
  g_signal_connect_data(shared_->webrtc, "on-ice-candidate", G_CALLBACK(onIceCandidate), newWeak(shared_), deleteWeak, GConnectFlags{});
  g_signal_connect_data(shared_->webrtc, "notify::ice-connection-state", G_CALLBACK(onIceState), newWeak(shared_), deleteWeak, GConnectFlags{});
  g_signal_connect_data(shared_->webrtc, "notify::connection-state", G_CALLBACK(onConnectionState), newWeak(shared_), deleteWeak, GConnectFlags{});
  g_signal_connect_data(shared_->webrtc, "pad-added", G_CALLBACK(onPadAdded), newWeak(shared_), deleteWeak, GConnectFlags{});
  GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(shared_->pipeline));
  gst_bus_set_sync_handler(bus, onBusMessage, newWeak(shared_), deleteWeakNotify);
  gst_object_unref(bus);
  gst_element_set_state(shared_->pipeline, GST_STATE_PLAYING);
}

GstPeerConnection::~GstPeerConnection() { Close(); }

void GstPeerConnection::Close() {
  // The exchange lets only the first call through, so an explicit Close followed by the destructor
  // is harmless. Setting the flag before stopping also makes callbacks still running give up
  // early.
  if (!shared_ || shared_->closed.exchange(true)) return;
  // Jobs already queued for the main thread find no owner and do nothing.
  shared_->owner = nullptr;
  if (shared_->pipeline) {
    // Going to NULL stops the streaming threads, and has to happen before the pipeline is
    // released.
    gst_element_set_state(shared_->pipeline, GST_STATE_NULL);
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(shared_->pipeline));
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(shared_->pipeline);
  }
  shared_->pipeline = shared_->webrtc = nullptr;
}

// The element gets the SDP without candidate lines, so candidates reach it only through
// AddIceCandidate. If the connection is closed before the reply arrives, done is not called.
void GstPeerConnection::SetRemoteDescription(const RTCSessionDescription& description, Done done) {
  if (shared_->closed.load()) return;
  std::string error;
  GstWebRTCSessionDescription* desc =
      makeDescription({description.type, GstSupport::WithoutCandidateLines(description.sdp)}, error);
  if (!desc) {
    engine::postToMainThread([done, error] { done(error); });
    return;
  }
  GstPromise* promise = newPromise(shared_, [done, description](GstPromise* p, const WeakShared& weak) {
    const std::string failure = promiseError(p);
    toMainThread(weak, [done, failure, description](GstPeerConnection& pc) {
      // Keeps the description as it was given, candidate lines included, and only on success. It
      // is set before done runs, so done can already read it through RemoteDescription.
      if (failure.empty()) pc.remote_ = description;
      done(failure);
    });
  });
  g_signal_emit_by_name(shared_->webrtc, "set-remote-description", desc, promise);
  // The element works on its own copy, so this one can be freed right after the signal.
  gst_webrtc_session_description_free(desc);
}

// Needs a remote offer applied first. The answer is only created here; it takes effect through
// SetLocalDescription.
void GstPeerConnection::CreateAnswer(DescriptionDone done) {
  if (shared_->closed.load()) return;
  GstPromise* promise = newPromise(shared_, [done](GstPromise* p, const WeakShared& weak) {
    std::string failure = promiseError(p);
    RTCSessionDescription answer{RTCSdpType::Answer, ""};
    if (failure.empty()) {
      GstWebRTCSessionDescription* desc = nullptr;
      const GstStructure* reply = gst_promise_get_reply(p);
      // The description read from the reply is a copy and is freed below, after its text has been
      // taken.
      if (reply) gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc, nullptr);
      if (desc) {
        gchar* text = gst_sdp_message_as_text(desc->sdp);
        answer.sdp = text ? text : "";
        g_free(text);
        gst_webrtc_session_description_free(desc);
      } else {
        // Turned into a failure, so that an empty failure text means the reply held an answer.
        failure = "no answer in the reply";
      }
    }
    toMainThread(weak, [done, answer, failure](GstPeerConnection&) { done(answer, failure); });
  });
  g_signal_emit_by_name(shared_->webrtc, "create-answer", nullptr, promise);
}

// Applying the local description starts candidate gathering, after which onIceCandidate begins to
// report. The SDP goes to the element unchanged, unlike the remote one.
void GstPeerConnection::SetLocalDescription(const RTCSessionDescription& description, Done done) {
  if (shared_->closed.load()) return;
  std::string error;
  GstWebRTCSessionDescription* desc = makeDescription(description, error);
  if (!desc) {
    engine::postToMainThread([done, error] { done(error); });
    return;
  }
  GstPromise* promise = newPromise(shared_, [done](GstPromise* p, const WeakShared& weak) {
    const std::string failure = promiseError(p);
    toMainThread(weak, [done, failure](GstPeerConnection&) { done(failure); });
  });
  g_signal_emit_by_name(shared_->webrtc, "set-local-description", desc, promise);
  gst_webrtc_session_description_free(desc);
}

// True means the candidate was handed to the element, not that it was accepted or usable. A
// missing index counts as 0, the first media section.
bool GstPeerConnection::AddIceCandidate(const RTCIceCandidate& candidate) {
  if (shared_->closed.load() || candidate.candidate.empty()) return false;
  const int index = candidate.sdpMLineIndex.value_or(0);
  // A negative index would become a huge value in the cast to guint below.
  if (index < 0) return false;
  g_signal_emit_by_name(shared_->webrtc, "add-ice-candidate", static_cast<guint>(index), candidate.candidate.c_str());
  return true;
}

std::optional<RTCSessionDescription> GstPeerConnection::RemoteDescription() const { return remote_; }

// Still answers after Close, with the last state that was stored.
RTCIceConnectionState GstPeerConnection::IceConnectionState() const {
  return static_cast<RTCIceConnectionState>(shared_->iceState.load());
}

// Runs on the element's thread once the reply is there, builds a report from the inbound RTP
// entries and posts it. A missing reply gives an error report rather than silence, unless the
// connection is gone.
void GstPeerConnection::GetStats(StatsDone done) {
  if (shared_->closed.load()) return;
  GstPromise* promise = newPromise(shared_, [done](GstPromise* p, const WeakShared& weak) {
    RTCStatsReport report;
    const SharedPtr shared = weak.lock();
    if (gst_promise_wait(p) != GST_PROMISE_RESULT_REPLIED || !gst_promise_get_reply(p) || !shared) {
      report.isError = true;
      report.error = "no statistics";
    } else {
      const GstStructure* reply = gst_promise_get_reply(p);
      const int fields = gst_structure_n_fields(reply);
      for (int i = 0; i < fields; ++i) {
        const GValue* value = gst_structure_get_value(reply, gst_structure_nth_field_name(reply, i));
        // The reply holds one structure per statistics object; fields of another kind are skipped.
        if (!value || !GST_VALUE_HOLDS_STRUCTURE(value)) continue;
        const GstStructure* entry = gst_value_get_structure(value);
        GstWebRTCStatsType type{};
        if (!gst_structure_get(entry, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr) ||
            type != GST_WEBRTC_STATS_INBOUND_RTP)
          continue;
        RTCInboundRtpStreamStats stats;
        const char* kind = gst_structure_get_string(entry, "kind");
        stats.kind = kind ? kind : "video";  // this connection receives video only
        double ms = 0;
        // Converted from milliseconds to microseconds: 1500.5 becomes 1500500.
        if (gst_structure_get_double(entry, "timestamp", &ms)) stats.timestampUs = ms * 1000.0;
        guint64 bytes = 0;
        if (gst_structure_get_uint64(entry, "bytes-received", &bytes)) stats.bytesReceived = bytes;
        gint64 lost64 = 0;
        gint lost = 0;
        // The field is tried as a 64-bit and then as a plain integer, because a getter of the
        // wrong type finds nothing.
        if (gst_structure_get_int64(entry, "packets-lost", &lost64)) stats.packetsLost = lost64;
        else if (gst_structure_get_int(entry, "packets-lost", &lost)) stats.packetsLost = lost;
        gst_structure_get_double(entry, "jitter", &stats.jitter);
        {
          std::lock_guard lock(shared->framesMutex);
          // Size and rate come from onSample's counters, so they describe decoded frames; the rate
          // is the number of frames in the last second up to the newest.
          stats.frameWidth = shared->width;
          stats.frameHeight = shared->height;
          stats.framesPerSecond = static_cast<double>(shared->recentFrames.size());
        }
        report.inboundRtp.push_back(stats);
      }
    }
    toMainThread(weak, [done, report](GstPeerConnection&) { done(report); });
  });
  // The null pad asks for the statistics of the whole connection rather than of one stream.
  g_signal_emit_by_name(shared_->webrtc, "get-stats", nullptr, promise);
}

}  // namespace ZEDStreaming
