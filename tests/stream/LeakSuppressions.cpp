// GLib keeps one block for the life of the process once GStreamer is initialised and never frees
// it; the leak checker would report it at every exit of a test that touched GStreamer.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }
