#pragma once
// Texts from outside (the task file on shared storage, the device's serial number) become folder
// names of a recording. One is taken only as one plain path segment, so that it cannot reach
// outside the folder it is meant for: not empty, no "/" or "\", no "..", not ".", and no control
// characters, and no longer than a folder name may be on the storage (255 bytes), or every
// recording under it would fail. Other characters, also non-ASCII ones, are kept as they are.
#include <cstddef>
#include <string_view>

class PathSegment {
 public:
  static constexpr std::size_t kMaxBytes = 255;

  static bool IsPlain(std::string_view text) {
    if (text.empty() || text == "." || text.size() > kMaxBytes) return false;
    if (text.find("..") != std::string_view::npos) return false;
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
  }
};
