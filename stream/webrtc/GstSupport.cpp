#include "stream/webrtc/GstSupport.h"

#include <mutex>

// Once GStreamer is initialised, GLib keeps a block for the life of the process and never frees
// it; the leak checker of a sanitizer build would report it at every exit of a program that
// received a stream. Only the leak checker calls this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }

namespace ZEDStreaming::GstSupport {

void EnsureInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

bool DisableUpnp(GstElement* webrtcbin) {
  GObject* ice = nullptr;
  g_object_get(webrtcbin, "ice-agent", &ice, nullptr);
  if (!ice) return false;
  bool done = false;
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
    GObject* agent = nullptr;
    g_object_get(ice, "agent", &agent, nullptr);
    if (agent) {
      if (g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "upnp")) {
        g_object_set(agent, "upnp", FALSE, nullptr);
        gboolean on = TRUE;
        g_object_get(agent, "upnp", &on, nullptr);
        done = !on;
      }
      g_object_unref(agent);
    }
  }
  g_object_unref(ice);
  return done;
}

std::string WithoutCandidateLines(const std::string& sdp) {
  std::string out;
  out.reserve(sdp.size());
  std::size_t start = 0;
  while (start < sdp.size()) {
    auto end = sdp.find('\n', start);
    const std::size_t next = end == std::string::npos ? sdp.size() : end + 1;
    const std::string_view line(sdp.data() + start, next - start);
    if (!line.starts_with("a=candidate:") && !line.starts_with("a=end-of-candidates")) out.append(line);
    start = next;
  }
  return out;
}

}  // namespace ZEDStreaming::GstSupport
