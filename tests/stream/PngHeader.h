#pragma once
// What the snapshot tests read of a PNG file: the signature, and the picture's size where the
// header chunk holds it.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace stream_testing {

// Fails (fatally, for ASSERT_NO_FATAL_FAILURE) unless `bytes` open as a PNG of width x height.
inline void expectPngOfSize(const std::string& bytes, int width, int height) {
  ASSERT_GE(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  EXPECT_EQ(be32(16), width);
  EXPECT_EQ(be32(20), height);
}

}  // namespace stream_testing
