#pragma once
// A device's new state as the device-input layer receives it: a record of bytes with a
// four-character format code that must match the device's layout, time-stamped when queued.
// The bytes are held inline so that queueing an event allocates nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace engine {

// "HAND" packed as the four bytes of the text, first character in the highest byte.
struct FourCC {
  std::uint32_t code = 0;

  constexpr FourCC() = default;
  constexpr explicit FourCC(std::uint32_t value) : code(value) {}
  constexpr FourCC(char a, char b, char c, char d)
      : code((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
             (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
             (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
             static_cast<std::uint32_t>(static_cast<unsigned char>(d))) {}
  // From a four-character text; shorter texts are padded with spaces.
  static constexpr FourCC fromText(std::string_view text) {
    auto at = [&](std::size_t i) { return i < text.size() ? text[i] : ' '; };
    return FourCC(at(0), at(1), at(2), at(3));
  }
  constexpr bool operator==(const FourCC&) const = default;
  std::array<char, 5> text() const {
    return {static_cast<char>(code >> 24), static_cast<char>((code >> 16) & 0xff),
            static_cast<char>((code >> 8) & 0xff), static_cast<char>(code & 0xff), '\0'};
  }
};

struct InputStateEvent {
  // The largest state record an event carries.
  static constexpr std::size_t kMaxStateBytes = 256;

  int deviceId = 0;
  FourCC format;
  double time = 0;  // unscaled seconds since the engine started, at queueing
  std::uint16_t size = 0;
  std::array<std::uint8_t, kMaxStateBytes> bytes{};

  std::span<const std::uint8_t> state() const { return {bytes.data(), size}; }
};

// Little-endian writers and readers of the fields of a state record.
struct StateBytes {
  static void putFloat(std::span<std::uint8_t> bytes, std::size_t offset, float value) {
    std::uint32_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    putUInt32(bytes, offset, raw);
  }
  static void putUInt32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  static std::uint32_t getUInt32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
  }
  static float getFloat(std::span<const std::uint8_t> bytes, std::size_t offset) {
    const std::uint32_t raw = getUInt32(bytes, offset);
    float value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
  }
};

}  // namespace engine
