#pragma once
// A named pipe in place of a file, and everything written into it, read once the test lets the
// reader through: until then a writer waits in its open, as it would for a disk that does not
// answer. So "the write has not happened yet" is an order of events the test decides. The reader
// opens on its own after `cap`, and a reader that no writer comes to is let go at the end, so that
// a test that fails half-way still ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "tests/support/Gate.h"

namespace testing_support {

class PipeReader {
 public:
  explicit PipeReader(std::filesystem::path pipe, std::chrono::seconds cap = std::chrono::seconds(10)) : pipe_(std::move(pipe)) {
    if (::mkfifo(pipe_.c_str(), 0644) != 0) throw std::runtime_error("no named pipe at " + pipe_.string());
    thread_ = std::thread([this, cap] {
      gate_.pass(cap);
      const int fd = ::open(pipe_.c_str(), O_RDONLY | O_CLOEXEC);
      char buffer[65536];
      for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes_.append(buffer, static_cast<std::size_t>(n));
      if (fd >= 0) ::close(fd);
      done_.store(true);
    });
  }
  ~PipeReader() {
    gate_.open();
    // No writer came: one of our own lets the reader's open return, and its close ends the read.
    while (!done_.load()) {
      const int fd = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (thread_.joinable()) thread_.join();
  }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  // Lets the reader through and returns what the writer wrote, once it has closed the pipe.
  const std::string& readAll() {
    gate_.open();
    if (thread_.joinable()) thread_.join();
    return bytes_;
  }

 private:
  std::filesystem::path pipe_;
  Gate gate_;
  std::string bytes_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace testing_support
