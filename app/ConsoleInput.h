#pragma once
// The operator console's standard input (or another descriptor): read without blocking, a frame at
// a time, and cut into command lines. What follows the last line break waits for the rest of its
// line; at the end of the input it is a line of its own.
#include <unistd.h>

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

class ConsoleInput {
 public:
  explicit ConsoleInput(int fd = STDIN_FILENO) : fd_(fd) {}

  // Reads whatever has arrived and appends each line it completes to `lines`.
  void poll(std::deque<std::string>& lines);
  // Appends the lines that `bytes` completes, as if they had been read.
  void take(std::string_view bytes, std::deque<std::string>& lines);

  bool open() const { return open_; }
  // The bytes shifted inside the buffer so far to drop the lines taken out of it.
  std::size_t bytesMoved() const { return bytesMoved_; }

 private:
  int fd_;
  bool open_ = true;
  std::string buffer_;
  std::size_t scanned_ = 0;
  std::size_t bytesMoved_ = 0;
};
