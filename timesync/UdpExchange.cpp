/*
 * Carries datagrams between a UdpPeer, built from a literal or through DNS, and a socket that the
 * UdpExchange constructor opens and binds. Both receiving methods read through readDatagram, which
 * also sets receivedAt_, and store a datagram in reply_ and sender_ only once its sender matches.
 * A failed constructor leaves fd_ at -1, which the public methods test before they use the socket.
 * Cancelling works through an eventfd that receive polls beside the socket.
 */
#include "timesync/UdpExchange.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

std::string UdpPeer::text() const {
  char buffer[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, buffer, sizeof buffer);
  return buffer;
}

std::optional<UdpPeer> UdpPeer::fromLiteral(const std::string& ip, int port) {
  UdpPeer peer;
  peer.address.sin_family = AF_INET;
  // Ports outside 0 to 65535 are refused, so the 16-bit cast below loses nothing; inet_pton
  // returns 1 only for a dotted IPv4 address, so a host name gives nullopt.
  if (port < 0 || port > 65535 || inet_pton(AF_INET, ip.c_str(), &peer.address.sin_addr) != 1) return std::nullopt;
  peer.address.sin_port = htons(static_cast<std::uint16_t>(port));
  return peer;
}

std::optional<UdpPeer> UdpPeer::resolve(const std::string& host, int port, std::string& error) {
  if (auto literal = fromLiteral(host, port)) return literal;
  addrinfo hints{};
  // Restricting the lookup to IPv4 means ai_addr points at a sockaddr_in, which the memcpy below
  // relies on; the copy has to come before freeaddrinfo releases the list.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const int status = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (status != 0 || found == nullptr) {
    error = status != 0 ? gai_strerror(status) : "no address";
    return std::nullopt;
  }
  UdpPeer peer;
  std::memcpy(&peer.address, found->ai_addr, sizeof peer.address);
  peer.address.sin_port = htons(static_cast<std::uint16_t>(port));
  freeaddrinfo(found);
  return peer;
}

UdpCanceller::UdpCanceller() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

UdpCanceller::~UdpCanceller() {
  if (fd_ >= 0) close(fd_);
}

// The eventfd stays readable until reset() drains it, so a cancel that comes just before the poll
// still ends the wait, and so does one with no wait in progress.
void UdpCanceller::cancel() {
  cancelled_.store(true);
  const std::uint64_t one = 1;
  if (fd_ >= 0) [[maybe_unused]] auto n = write(fd_, &one, sizeof one);
}

// One read returns the eventfd's counter to zero however many cancels added to it; as the
// descriptor is non-blocking, the read also returns at once when there was none.
void UdpCanceller::reset() {
  std::uint64_t value = 0;
  if (fd_ >= 0) [[maybe_unused]] auto n = read(fd_, &value, sizeof value);
  cancelled_.store(false);
}

UdpExchange::UdpExchange(bool broadcast) {
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return;
  }
  const int on = 1;
  if (broadcast && setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    error_ = std::strerror(errno);
    close(fd_);
    fd_ = -1;
    return;
  }
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  // The kernel stamps each datagram's arrival, so a reply's time does not depend on when this
  // thread got to read it.
  setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
    error_ = std::strerror(errno);
    close(fd_);
    fd_ = -1;
  }
}

UdpExchange::~UdpExchange() {
  if (fd_ >= 0) close(fd_);
}

bool UdpExchange::send(const UdpPeer& to, std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return false;
  const auto sent = sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to.address), sizeof to.address);
  if (sent < 0) {
    error_ = std::strerror(errno);
    return false;
  }
  return true;
}

UdpExchange::Outcome UdpExchange::receive(const UdpPeer& from, int timeoutMs, const UdpCanceller* canceller, bool anyAddress) {
  if (fd_ < 0) return Outcome::Failed;
  using Clock = std::chrono::steady_clock;
  // Fixed once, so ignored datagrams and interrupted polls use up the time-out instead of
  // restarting it; the steady clock keeps wall-clock changes out of it.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::uint8_t buffer[2048];
  while (true) {
    if (canceller != nullptr && canceller->cancelled()) return Outcome::Cancelled;
    // Rounded up so that 0.3 ms left still polls for 1 ms; rounding down would give 0 and report
    // the time-out early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      error_ = "the receive timed out";
      return Outcome::TimedOut;
    }
    // poll ignores an entry with a negative descriptor, so without a canceller only the socket is
    // watched.
    pollfd fds[2] = {{fd_, POLLIN, 0}, {canceller != nullptr ? canceller->fd() : -1, POLLIN, 0}};
    const int ready = poll(fds, 2, static_cast<int>(left));
    if (ready < 0) {
      if (errno == EINTR) continue;
      error_ = std::strerror(errno);
      return Outcome::Failed;
    }
    // Tested before the socket, so a cancel wins over a reply that is ready at the same moment.
    if (fds[1].revents != 0) return Outcome::Cancelled;
    if ((fds[0].revents & POLLIN) == 0) continue;
    sockaddr_in sender{};
    const auto n = readDatagram(buffer, sizeof buffer, 0, sender);
    if (n < 0) {
      // An ICMP "port unreachable" from an earlier send surfaces here; the server may still answer.
      if (errno == EINTR || errno == ECONNREFUSED || errno == EAGAIN) continue;
      error_ = std::strerror(errno);
      return Outcome::Failed;
    }
    // Ports and addresses are both held in network byte order, so they compare without conversion.
    const bool samePort = sender.sin_port == from.address.sin_port;
    const bool sameAddress = sender.sin_addr.s_addr == from.address.sin_addr.s_addr;
    if (!samePort || (!anyAddress && !sameAddress)) continue;
    reply_.assign(buffer, buffer + n);
    sender_.address = sender;
    return Outcome::Reply;
  }
}

bool UdpExchange::tryReceive(const UdpPeer& from, bool anyAddress) {
  if (fd_ < 0) return false;
  std::uint8_t buffer[2048];
  while (true) {
    sockaddr_in sender{};
    const auto n = readDatagram(buffer, sizeof buffer, MSG_DONTWAIT, sender);
    if (n < 0) {
      if (errno == EINTR || errno == ECONNREFUSED) continue;
      // EAGAIN only means that the queue is empty, so error_ is left as it was.
      if (errno != EAGAIN && errno != EWOULDBLOCK) error_ = std::strerror(errno);
      return false;
    }
    const bool samePort = sender.sin_port == from.address.sin_port;
    const bool sameAddress = sender.sin_addr.s_addr == from.address.sin_addr.s_addr;
    if (!samePort || (!anyAddress && !sameAddress)) continue;
    reply_.assign(buffer, buffer + n);
    sender_.address = sender;
    return true;
  }
}

void UdpExchange::setBufferSizes(int bytes) {
  if (fd_ < 0) return;
  setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

ssize_t UdpExchange::readDatagram(std::uint8_t* buffer, std::size_t size, int flags, sockaddr_in& sender) {
  iovec io{buffer, size};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
  msghdr message{};
  message.msg_name = &sender;
  message.msg_namelen = sizeof sender;
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const auto n = recvmsg(fd_, &message, flags);
  if (n < 0) return n;
  // A fallback for a datagram without a kernel stamp; the loop below overwrites it when it finds
  // one.
  receivedAt_ = DateTicks::utcNow();
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
      timespec at{};
      std::memcpy(&at, CMSG_DATA(c), sizeof at);
      // The kernel's stamp counts from the Unix epoch, and a tick is 100 ns: a tv_nsec of
      // 250000150 adds 2500001 ticks, the remainder being dropped.
      receivedAt_ = DateTicks::kUnixEpoch + static_cast<DateTicks::Ticks>(at.tv_sec) * DateTicks::kTicksPerSecond + at.tv_nsec / 100;
    }
  }
  return n;
}
