#include "storage/FtpUploadProgress.h"

#include <netinet/in.h>
// The kernel's own tcp_info: the C library's copy lacks the peer's window.
#include <linux/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>

namespace UpLoad {
namespace {

// What the server's receive buffer is taken to hold at most where the system tells no window.
constexpr std::int64_t kUnknownBufferBytes = 256 * 1024;
// The longest allowance for the server's buffer, whatever the slowest rate.
constexpr std::chrono::seconds kLongestBlindWait{600};
constexpr int kPollMs = 50;

}  // namespace

FtpUploadProgress::FtpUploadProgress(std::chrono::seconds stallLimit, std::chrono::seconds replyLimit,
                                     std::int64_t slowestRate)
    : stallLimit_(stallLimit), replyLimit_(replyLimit), slowestRate_(std::max<std::int64_t>(slowestRate, 1)) {}

std::int64_t FtpUploadProgress::UnreadBound() const { return windowKnown_ ? 2 * largestWindow_ : kUnknownBufferBytes; }

FtpUploadProgress::Clock::duration FtpUploadProgress::BufferAllowance() const {
  const auto reading = std::chrono::duration<double>(static_cast<double>(UnreadBound()) / static_cast<double>(slowestRate_));
  return std::min<Clock::duration>(std::chrono::duration_cast<Clock::duration>(reading), kLongestBlindWait);
}

void FtpUploadProgress::Handed(std::size_t bytes) {
  if (bytes == 0) return;
  handed_ += static_cast<std::int64_t>(bytes);
  lastMove_ = Clock::now();
}

std::int64_t FtpUploadProgress::Measure(int dataSocket) {
  if (dataSocket < 0 || handed_ == 0) return held_;
  int queued = 0;
  if (ioctl(dataSocket, TIOCOUTQ, &queued) != 0) return held_;
  const std::int64_t acknowledged = std::max<std::int64_t>(0, handed_ - queued);
  if (acknowledged > acknowledged_) lastMove_ = Clock::now();
  acknowledged_ = std::max(acknowledged_, acknowledged);
  unacknowledged_ = queued;
  tcp_info info{};
  socklen_t length = sizeof info;
  if (getsockopt(dataSocket, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
      length >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd) {
    windowKnown_ = true;
    largestWindow_ = std::max<std::int64_t>(largestWindow_, info.tcpi_snd_wnd);
  }
  held_ = std::max(held_, acknowledged_ - UnreadBound());
  return held_;
}

bool FtpUploadProgress::Stalled() const {
  return handed_ > 0 && Clock::now() - lastMove_ > stallLimit_ + BufferAllowance();
}

bool FtpUploadProgress::FinishSending(int dataSocket, int controlSocket, const std::atomic<bool>* stop,
                                      const std::function<void(std::int64_t)>& report) {
  // The end of the file, as closing the connection would say it; the socket stays open to be read.
  shutdown(dataSocket, SHUT_WR);
  std::int64_t shown = -1;
  Clock::time_point allAcknowledged{};
  while (!(stop && stop->load())) {
    pollfd watched[2] = {{controlSocket, POLLIN, 0}, {dataSocket, 0, 0}};
    // The reply, the control connection's end or an error on either: the library takes it from here.
    if (poll(watched, 2, kPollMs) > 0) return true;
    const std::int64_t held = Measure(dataSocket);
    if (held != shown && report) report(held);
    shown = held;
    const auto now = Clock::now();
    if (unacknowledged_ > 0) {
      if (Stalled()) return false;
      continue;
    }
    if (allAcknowledged == Clock::time_point{}) allAcknowledged = now;
    if (now - allAcknowledged > replyLimit_ + BufferAllowance()) return false;
  }
  return true;
}

}  // namespace UpLoad
