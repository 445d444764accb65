/*
 * Runs a UDP responder on one background thread, from construction to destruction. The thread
 * waits on the request socket and a stop event together, records an arriving datagram under the
 * mutex, then builds a reply from its bytes and sends it back. Test threads steer it while it
 * runs: the plain settings are atomics, while the replacement replies and the request list share
 * the mutex. Time is counted in 100 ns ticks from year 1, and the reply formats are derived from
 * that one clock.
 */
#include "tests/peers/TimeTestServer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace testing_support {
namespace {

constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;
// Days from year 1 to 1900, turned into ticks. It lies 25,567 days before the Unix constant, so
// Unix second 0 becomes NTP second 2,208,988,800.
constexpr std::int64_t kNtpEpochTicks = 693'595LL * 86'400 * 10'000'000;

// The caller must have sized `out` to hold at least `at` + 8 bytes. The unsigned copy makes -1
// come out as eight 0xFF bytes.
void putLittle(std::vector<std::uint8_t>& out, std::size_t at, std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
}

void putBig32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// True only when the whole datagram equals `text`. "TIME_SYNC_REQUEST" therefore does not match
// "TIME_SYNC", and a trailing newline makes a command unknown.
bool startsWith(const std::vector<std::uint8_t>& bytes, std::string_view text) {
  return bytes.size() == text.size() && std::memcmp(bytes.data(), text.data(), text.size()) == 0;
}

int udpSocket(const std::string& address, std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("time test server: no socket");
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1 || bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    close(fd);
    throw std::runtime_error("time test server: cannot bind " + address);
  }
  return fd;
}

}  // namespace

TimeTestServer::TimeTestServer(const std::string& address, std::uint16_t port) : address_(address) {
  fd_ = udpSocket(address, port);
  // Port 0 lets the system pick a port different from the main one. With the wildcard address,
  // this socket is bound to loopback instead.
  foreignFd_ = udpSocket(address == "0.0.0.0" ? "127.0.0.1" : address, 0);
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = ntohs(bound.sin_port);
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  // Started last, because serve() uses the sockets and the stop event at once.
  thread_ = std::thread(&TimeTestServer::serve, this);
}

TimeTestServer::~TimeTestServer() {
  // The event is not read back, so it stays readable and ends whichever poll the thread is in,
  // even one holding a delayed reply. The descriptors are closed after the join, when the thread
  // can no longer use them.
  const std::uint64_t one = 1;
  [[maybe_unused]] auto n = write(stopFd_, &one, sizeof one);
  thread_.join();
  close(fd_);
  close(foreignFd_);
  close(stopFd_);
}

std::int64_t TimeTestServer::nowTicks() const {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return kUnixEpochTicks + since / 100 + offsetTicks_.load();
}

void TimeTestServer::setRawReply(std::vector<std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  rawReply_ = std::move(bytes);
}

void TimeTestServer::setNtpTextReply(std::string text) {
  std::lock_guard lock(mutex_);
  ntpText_ = std::move(text);
}

std::vector<TimeTestServer::Request> TimeTestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t TimeTestServer::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

// Counts arrivals, including dropped requests, so it can return before a reply has been sent. The
// check after the loop gives a zero timeout one look.
bool TimeTestServer::waitForRequests(std::size_t count, int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (requestCount() >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return requestCount() >= count;
}

std::optional<std::vector<std::uint8_t>> TimeTestServer::answer(const std::vector<std::uint8_t>& request) {
  {
    std::lock_guard lock(mutex_);
    // Comes before the request is examined, so it also answers unknown requests, and
    // setReplyLength does not cut it.
    if (!rawReply_.empty()) return rawReply_;
  }
  const std::int64_t now = nowTicks();
  const std::int64_t ticks = invalidTicks_ ? -1 : now;
  std::vector<std::uint8_t> reply;
  if (request.size() >= 2 && request[0] == 0x01 && request[1] == 0x01 && request.size() >= 10) {
    reply.assign(32, 0);
    reply[0] = 0x01;
    reply[1] = 0x01;
    // Echoes the request's bytes 2 to 9; the server's ticks follow at 10, and bytes 18 to 31 stay
    // zero.
    std::memcpy(&reply[2], &request[2], 8);
    if (invalidTicks_) putLittle(reply, 2, -1);
    putLittle(reply, 10, ticks);
  } else if (request.size() == 2 && request[0] == 0x01 && request[1] == 0x02) {
    reply.assign(18, 0);
    reply[0] = 0x01;
    reply[1] = 0x02;
    putLittle(reply, 2, ticks);
  } else if (request.size() == 4 && request[0] == 0x01 && request[1] == 0x03) {
    reply = {0x01, 0x04, 0x00, 0x00};
  } else if (startsWith(request, "TIME_SYNC_REQUEST")) {
    reply.assign(40, 0);
    putLittle(reply, 0, ticks);
    putLittle(reply, 8, ticks);
  } else if (startsWith(request, "TIME_SYNC")) {
    reply.assign(8, 0);
    putLittle(reply, 0, ticks);
  } else if (startsWith(request, "TIME_SERVER_DISCOVER")) {
    const std::string text = "TIME_SERVER_HERE";
    reply.assign(text.begin(), text.end());
  } else if (request.size() == 48 && request[0] == 0x1B) {
    std::string text;
    {
      std::lock_guard lock(mutex_);
      text = ntpText_;
    }
    if (!text.empty()) return std::vector<std::uint8_t>(text.begin(), text.end());
    reply.assign(48, 0);
    reply[0] = 0x1C;  // leap 0, version 3, server
    reply[1] = 10;
    // Built from `now`, not `ticks`, so setInvalidTicks does not alter NTP replies.
    const std::int64_t sinceNtp = now - kNtpEpochTicks;
    const auto seconds = static_cast<std::uint32_t>(sinceNtp / 10'000'000);
    // Scales the rest of the second to 32 bits: 5,000,000 ticks, half a second, gives 0x80000000.
    // The shifted value stays below 2^56, so it fits in 64 bits.
    const auto fraction = static_cast<std::uint32_t>((static_cast<std::uint64_t>(sinceNtp % 10'000'000) << 32) / 10'000'000);
    putBig32(reply, 40, seconds);
    putBig32(reply, 44, fraction);
  } else {
    return std::nullopt;
  }
  const int cut = replyLength_;
  // Shortens but does not pad: a length of 8 cuts a 32-byte reply to 8, while 100 leaves it whole.
  if (cut >= 0 && static_cast<std::size_t>(cut) < reply.size()) reply.resize(static_cast<std::size_t>(cut));
  return reply;
}

void TimeTestServer::serve() {
  std::uint8_t buffer[2048];
  while (true) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // Checked before reading, so requests still queued at shutdown are left unanswered.
    if (fds[1].revents != 0) return;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const auto n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) continue;
    std::vector<std::uint8_t> request(buffer, buffer + n);
    {
      std::lock_guard lock(mutex_);
      // Recorded before the drop and delay steps, so a test can see requests that get no reply.
      requests_.push_back({request, nowTicks(), ntohs(from.sin_port)});
    }
    if (dropNext_ > 0) {
      --dropNext_;
      continue;
    }
    const auto reply = answer(request);
    if (!reply) continue;
    if (delayMs_ > 0) {
      // Holding the reply here also holds the next request, as a slow server would.
      pollfd stop{stopFd_, POLLIN, 0};
      // A sleep that the destructor can interrupt: a timeout returns 0 and the reply goes out, a
      // stop ends the thread without sending it.
      if (poll(&stop, 1, delayMs_) > 0) return;
    }
    const int out = foreignPort_ ? foreignFd_ : fd_;
    sendto(out, reply->data(), reply->size(), 0, reinterpret_cast<sockaddr*>(&from), length);
  }
}

}  // namespace testing_support
