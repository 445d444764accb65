#pragma once
// The simulated camera's picture: it moves from frame to frame and carries its frame number, so
// that a test can read order and drops back, even from a lossy encoded video.
//
// The top quarter of the picture (at least 8 rows) is a band of kBits cells, bit 0 on the left,
// each black (0) or white (1): the frame number's low kBits bits. Below it lies a background of
// kBackground (distinct in every channel, so a channel swap shows) crossed by a white vertical bar
// kBarWidth wide that moves right by kBarStep pixels per frame.
#include <cstdint>
#include <optional>

class CameraTestPattern {
 public:
  static constexpr int kBits = 24;
  static constexpr std::uint8_t kBackground[3] = {200, 60, 20};  // red, green, blue
  static constexpr int kBarWidth = 8;
  static constexpr int kBarStep = 16;

  // Rows of the number band for a picture height.
  static int bandRows(int height);
  // Column where the moving bar starts in this frame.
  static int barColumn(std::uint64_t frameNumber, int width);

  // Draws frame `frameNumber` into `rgba` (width x height x 4 bytes, alpha 255).
  static void draw(std::uint8_t* rgba, int width, int height, std::uint64_t frameNumber);

  // Reads the number back from a picture of `channels` bytes per pixel (3 or 4; the cells are grey,
  // so the channel order does not matter). Empty when the picture is too narrow for the cells.
  static std::optional<std::uint32_t> read(const std::uint8_t* pixels, int width, int height, int channels,
                                           std::size_t rowStride = 0);
};
