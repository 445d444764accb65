#pragma once
// A decoded video picture as the stack hands it on: tightly packed RGBA rows, top row first. It is
// never changed after it was made, so threads may share it.
#include <cstdint>
#include <memory>
#include <vector>

namespace ZEDStreaming {

struct VideoFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
  std::uint64_t sequence = 0;      // counts the frames of one track from 1
  double decodedAtSeconds = 0;     // steady clock, when the decoder handed it over

  const std::uint8_t* pixel(int x, int y) const { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
};

using VideoTexture = std::shared_ptr<const VideoFrame>;

}  // namespace ZEDStreaming
