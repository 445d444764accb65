#pragma once
// A byte buffer of the media codec stand-in: fixed capacity, with the position and limit that the
// codec's callers read (an output buffer's bytes lie between them). Its storage never moves, so
// the address a caller took stays valid for the buffer's life.
#include <cstddef>
#include <cstdint>
#include <vector>

class ByteBuffer {
 public:
  explicit ByteBuffer(std::size_t capacity) : bytes_(capacity), limit_(capacity) {}

  std::size_t capacity() const { return bytes_.size(); }
  std::size_t position() const { return position_; }
  std::size_t limit() const { return limit_; }
  std::size_t remaining() const { return limit_ - position_; }
  // Position 0, limit at the capacity; the bytes are left as they are.
  void clear() {
    position_ = 0;
    limit_ = bytes_.size();
  }
  void setRange(std::size_t position, std::size_t limit) {
    limit_ = limit > bytes_.size() ? bytes_.size() : limit;
    position_ = position > limit_ ? limit_ : position;
  }

  std::uint8_t* address() { return bytes_.data(); }
  const std::uint8_t* address() const { return bytes_.data(); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
  std::size_t limit_;
};
