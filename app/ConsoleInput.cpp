#include "app/ConsoleInput.h"

#include <poll.h>

void ConsoleInput::poll(std::deque<std::string>& lines) {
  if (!open_) return;
  pollfd fd{fd_, POLLIN, 0};
  std::string arrived;
  while (::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP))) {
    char chunk[4096];
    const ssize_t got = ::read(fd_, chunk, sizeof chunk);
    if (got <= 0) {
      open_ = false;
      break;
    }
    arrived.append(chunk, static_cast<std::size_t>(got));
  }
  take(arrived, lines);
  if (!open_ && !buffer_.empty()) {
    lines.push_back(std::move(buffer_));
    buffer_.clear();
  }
}

void ConsoleInput::take(std::string_view bytes, std::deque<std::string>& lines) {
  buffer_.append(bytes);
  for (std::size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
    lines.push_back(buffer_.substr(0, end));
    bytesMoved_ += buffer_.size() - (end + 1);
    buffer_.erase(0, end + 1);
  }
}
