/*
 * Draws a numbered picture and recovers the number from its pixels. Drawing and reading share
 * bandRows and the split of the width into kBits cells, so a change to either layout must be made
 * on both sides.
 */
#include "platform/CameraTestPattern.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Height 480 gives 120 rows, 20 gives 8, and 5 gives 5: the band never outgrows the picture.
int CameraTestPattern::bandRows(int height) { return std::min(height, std::max(8, height / 4)); }

int CameraTestPattern::barColumn(std::uint64_t frameNumber, int width) {
  if (width <= 0) return 0;
  return static_cast<int>((frameNumber * kBarStep) % static_cast<std::uint64_t>(width));
}

void CameraTestPattern::draw(std::uint8_t* rgba, int width, int height, std::uint64_t frameNumber) {
  if (!rgba || width <= 0 || height <= 0) return;
  const auto rowBytes = static_cast<std::size_t>(width) * 4;
  const int band = bandRows(height);

  // One row of each kind is built, then copied down the picture.
  std::uint8_t* first = rgba;
  for (int x = 0; x < width; ++x) {
    // At width 640, column 26 gives 624 / 640 = 0 and column 27 gives 648 / 640 = 1.
    const int bit = x * kBits / width;
    const std::uint8_t v = ((frameNumber >> bit) & 1u) ? 255 : 0;
    std::uint8_t* p = first + static_cast<std::size_t>(x) * 4;
    p[0] = p[1] = p[2] = v;
    p[3] = 255;
  }
  for (int y = 1; y < band; ++y) std::memcpy(rgba + rowBytes * static_cast<std::size_t>(y), first, rowBytes);
  // Up to height 8 the band fills the picture, and the body pointer would lie past the last row.
  if (band >= height) return;

  std::uint8_t* body = rgba + rowBytes * static_cast<std::size_t>(band);
  const int bar = barColumn(frameNumber, width);
  for (int x = 0; x < width; ++x) {
    std::uint8_t* p = body + static_cast<std::size_t>(x) * 4;
    // A bar that reaches the right edge is cut, not wrapped: at width 100, frame 6 starts it at 96
    // and shows 4 columns.
    const bool onBar = x >= bar && x < bar + kBarWidth;
    p[0] = onBar ? 255 : kBackground[0];
    p[1] = onBar ? 255 : kBackground[1];
    p[2] = onBar ? 255 : kBackground[2];
    p[3] = 255;
  }
  for (int y = band + 1; y < height; ++y) std::memcpy(rgba + rowBytes * static_cast<std::size_t>(y), body, rowBytes);
}

std::optional<std::uint32_t> CameraTestPattern::read(const std::uint8_t* pixels, int width, int height, int channels,
                                                     std::size_t rowStride) {
  // The minimum width of 96 gives each cell at least 4 columns, so its middle half is never empty.
  if (!pixels || width < kBits * 4 || height < 8 || channels < 3) return std::nullopt;
  // Zero stands for rows packed without padding.
  if (rowStride == 0) rowStride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  const int band = bandRows(height);
  std::uint32_t number = 0;
  for (int bit = 0; bit < kBits; ++bit) {
    // The middle half of the cell, clear of the edges that an encoder blurs.
    const int x0 = bit * width / kBits, x1 = (bit + 1) * width / kBits;
    const int cx0 = x0 + (x1 - x0) / 4, cx1 = x1 - (x1 - x0) / 4;
    const int cy0 = band / 4, cy1 = band - band / 4;
    long sum = 0, count = 0;
    for (int y = cy0; y < cy1; ++y)
      for (int x = cx0; x < cx1; ++x) {
        const std::uint8_t* p = pixels + rowStride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
        sum += p[0] + p[1] + p[2];
        count += 3;
      }
    if (count && sum / count >= 128) number |= 1u << bit;
  }
  return number;
}
