#include "app/ConsoleInput.h"

#include <poll.h>

void ConsoleInput::poll(std::deque<std::string>& lines) {
  if (!open_) return;
  pollfd fd{fd_, POLLIN, 0};
  while (::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP))) {
    char chunk[4096];
    const ssize_t got = ::read(fd_, chunk, sizeof chunk);
    if (got <= 0) {
      open_ = false;
      break;
    }
    take(std::string_view(chunk, static_cast<std::size_t>(got)), lines);
  }
  if (!open_ && !buffer_.empty()) {
    lines.push_back(std::move(buffer_));
    buffer_.clear();
    scanned_ = 0;
  }
}

void ConsoleInput::take(std::string_view bytes, std::deque<std::string>& lines) {
  // The bytes before `scanned_` hold no line break: only what arrives now is looked at, and the
  // lines taken are dropped from the front once, so that a whole script read in one frame, or one
  // long line read in many, costs its length and not its length squared.
  buffer_.append(bytes);
  std::size_t start = 0;
  for (std::size_t end; (end = buffer_.find('\n', scanned_)) != std::string::npos; start = scanned_) {
    lines.push_back(buffer_.substr(start, end - start));
    scanned_ = end + 1;
  }
  if (start > 0) {
    bytesMoved_ += buffer_.size() - start;
    buffer_.erase(0, start);
  }
  scanned_ = buffer_.size();
}
