/*
 * Checks that a picture drawn for a frame number gives that number back when read, and that its
 * bar stands in another column for the next number. The channel count is an argument of the read,
 * so the same pattern is also checked through a three-channel copy.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/CameraTestPattern.h"

TEST(CameraTestPattern, CarriesItsFrameNumberAndMoves) {
  constexpr int w = 192, h = 64;
  std::vector<std::uint8_t> a(w * h * 4), b(w * h * 4);
  for (std::uint64_t n : {0ull, 1ull, 2ull, 0xABCDEFull, 0xFFFFFFull}) {
    CameraTestPattern::draw(a.data(), w, h, n);
    EXPECT_EQ(CameraTestPattern::read(a.data(), w, h, 4), n);
  }
  // Only the low 24 bits are carried.
  CameraTestPattern::draw(a.data(), w, h, 0x1000005ull);
  EXPECT_EQ(CameraTestPattern::read(a.data(), w, h, 4), 5u);

  CameraTestPattern::draw(a.data(), w, h, 7);
  CameraTestPattern::draw(b.data(), w, h, 8);
  const int row = h - 1;
  auto px = [&](const std::vector<std::uint8_t>& img, int x) { return &img[(row * w + x) * 4]; };
  const int barA = CameraTestPattern::barColumn(7, w), barB = CameraTestPattern::barColumn(8, w);
  EXPECT_NE(barA, barB);
  EXPECT_EQ(px(a, barA)[0], 255);
  EXPECT_EQ(px(b, barA)[0], CameraTestPattern::kBackground[0]) << "the bar moved on";
  // Half a width from the bar, wrapped at the right edge, the column stays inside the row and
  // clear of the bar wherever that stands.
  const std::uint8_t* bg = px(a, (barA + w / 2) % w);
  EXPECT_EQ(bg[0], 200);
  EXPECT_EQ(bg[1], 60);
  EXPECT_EQ(bg[2], 20);
  EXPECT_EQ(bg[3], 255);
}

TEST(CameraTestPattern, ReadsAThreeChannelPictureAndRefusesTinyOnes) {
  constexpr int w = 96, h = 32;
  std::vector<std::uint8_t> rgba(w * h * 4), rgb(w * h * 3);
  CameraTestPattern::draw(rgba.data(), w, h, 0x5A5A5A);
  for (int i = 0; i < w * h; ++i)
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];
  EXPECT_EQ(CameraTestPattern::read(rgb.data(), w, h, 3), 0x5A5A5Au);
  // A picture called 40 pixels wide yields no value instead of a wrong number.
  EXPECT_FALSE(CameraTestPattern::read(rgb.data(), 40, h, 3).has_value());
}
