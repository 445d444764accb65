#pragma once
// A UDP receiver on 127.0.0.1 with a port the system chose, for tests of the stream.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

class UdpTestReceiver {
 public:
  UdpTestReceiver() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("no UDP socket");
    // Room for every datagram of a test that reads them only at its end. The machine's cap on
    // receive buffers (net.core.rmem_max) differs between machines; root may exceed it.
    int size = 8 << 20;
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("cannot bind");
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~UdpTestReceiver() { ::close(fd_); }
  UdpTestReceiver(const UdpTestReceiver&) = delete;
  UdpTestReceiver& operator=(const UdpTestReceiver&) = delete;

  int port() const { return port_; }

  // The next datagram, or nothing within `timeoutMs`.
  std::optional<std::string> receive(int timeoutMs = 1000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    std::string buffer(70000, '\0');
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (n < 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
  }
  // Every datagram that arrives within `quietMs` of the previous one.
  std::vector<std::string> drain(int quietMs = 100) {
    std::vector<std::string> all;
    while (auto d = receive(quietMs)) all.push_back(std::move(*d));
    return all;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace testing_support
