#include "timesync/NtpPacket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

namespace NtpPacket {

std::array<std::uint8_t, kSize> request() {
  std::array<std::uint8_t, kSize> bytes{};
  bytes[0] = 0x1B;
  return bytes;
}

Transmit transmitOf(std::span<const std::uint8_t, kSize> reply) {
  auto big32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(reply[at]) << 24 | static_cast<std::uint32_t>(reply[at + 1]) << 16 |
           static_cast<std::uint32_t>(reply[at + 2]) << 8 | static_cast<std::uint32_t>(reply[at + 3]);
  };
  return {big32(40), big32(44)};
}

std::string rejectionOf(std::span<const std::uint8_t, kSize> reply) {
  const int mode = reply[0] & 0x07;
  if (mode != 4 && mode != 5) return fmt::format("the reply's mode is {}, neither server (4) nor broadcast (5)", mode);
  const int stratum = reply[1];
  if (stratum == 0) {
    // The kiss code is four ASCII letters in the reference id; anything else is shown as a dot.
    std::string code;
    for (std::size_t i = 12; i < 16; ++i) code += reply[i] >= 0x20 && reply[i] < 0x7F ? static_cast<char>(reply[i]) : '.';
    return fmt::format("the server sent a kiss-of-death (stratum 0, code \"{}\")", code);
  }
  if (stratum > 15) return fmt::format("the server is not synchronised (stratum {})", stratum);
  const Transmit transmit = transmitOf(reply);
  if (transmit.seconds == 0 && transmit.fraction == 0) return "the reply carries no transmit time";
  return {};
}

DateTicks::Ticks toTicksRounded(Transmit t) {
  const double fractionMs = static_cast<double>(t.fraction) * 1000.0 / 4294967295.0;
  return DateTicks::addMilliseconds(toTicksWholeSeconds(t), fractionMs);
}

DateTicks::Ticks toTicksWholeMilliseconds(Transmit t) {
  const std::uint64_t ms = static_cast<std::uint64_t>(t.seconds) * 1000u + ((static_cast<std::uint64_t>(t.fraction) * 1000u) >> 32);
  return DateTicks::kNtpEpoch + static_cast<DateTicks::Ticks>(ms) * DateTicks::kTicksPerMillisecond;
}

DateTicks::Ticks toTicksWholeSeconds(Transmit t) {
  return DateTicks::kNtpEpoch + static_cast<DateTicks::Ticks>(t.seconds) * DateTicks::kTicksPerSecond;
}

Exchange query(const std::string& host, int port, int timeoutMs, const UdpCanceller* canceller) {
  Exchange result;
  result.buffer = request();
  const auto peer = UdpPeer::resolve(host, port, result.error);
  if (!peer) return result;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    result.error = std::strerror(errno);
    return result;
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&peer->address), sizeof peer->address) != 0) {
    result.error = std::strerror(errno);
    close(fd);
    return result;
  }
  result.sentAt = DateTicks::utcNow();
  if (send(fd, result.buffer.data(), result.buffer.size(), 0) < 0) {
    result.error = std::strerror(errno);
    close(fd);
    return result;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || (canceller != nullptr && canceller->cancelled())) {
      result.error = left <= 0 ? "the receive timed out" : "cancelled";
      break;
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {canceller != nullptr ? canceller->fd() : -1, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) {
      result.error = std::strerror(errno);
      break;
    }
    if (fds[1].revents != 0) {
      result.error = "cancelled";
      break;
    }
    if ((fds[0].revents & (POLLIN | POLLERR)) == 0) continue;
    const auto n = recv(fd, result.buffer.data(), result.buffer.size(), 0);
    if (n < 0) {
      // Nothing listens there; the time-out would say no more.
      result.error = std::strerror(errno);
      break;
    }
    result.receivedAt = DateTicks::utcNow();
    result.error = rejectionOf(result.buffer);
    break;
  }
  close(fd);
  return result;
}

}  // namespace NtpPacket
