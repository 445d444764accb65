/*
 * Passes TCP connections on to a target that sees them come from the client's own IP address. One
 * thread accepts, and each connection gets a thread that copies bytes both ways until either side
 * ends. All of them poll in steps of 20 ms, so that the stop flag set by the destructor is noticed
 * before it joins them.
 */
#include "tests/support/TcpForwarder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace testing_support {
namespace {

sockaddr_in addressOf(const std::string& address, int port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  return to;
}

bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error return; without it SIGPIPE could end the test
    // process.
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TcpForwarder::TcpForwarder(const std::string& listenAddress, int listenPort, const std::string& targetAddress,
                           int targetPort)
    : targetAddress_(targetAddress), targetPort_(targetPort) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in at = addressOf(listenAddress, listenPort);
  if (listener_ < 0 || bind(listener_, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
      listen(listener_, 16) != 0) {
    // The destructor does not run when the constructor throws, so the socket is closed here.
    if (listener_ >= 0) close(listener_);
    throw std::runtime_error("forwarder: cannot listen on " + listenAddress + ":" + std::to_string(listenPort));
  }
  acceptor_ = std::thread([this] { acceptLoop(); });
}

TcpForwarder::~TcpForwarder() {
  stop_ = true;
  // Joined first, so that no connection thread is added while the list is being joined.
  acceptor_.join();
  close(listener_);
  std::lock_guard lock(mutex_);
  for (auto& t : connections_) t.join();
}

void TcpForwarder::acceptLoop() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 20) != 1) continue;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, client] { pump(client); });
  }
}

void TcpForwarder::pump(int client) {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  getpeername(client, reinterpret_cast<sockaddr*>(&peer), &length);
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  peer.sin_port = 0;
  const sockaddr_in target = addressOf(targetAddress_, targetPort_);
  if (server < 0 || bind(server, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0 ||
      connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    if (server >= 0) close(server);
    close(client);
    return;
  }
  char buffer[65536];
  bool open = true;
  while (open && !stop_) {
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (poll(p, 2, 20) <= 0) continue;
    for (int i = 0; i < 2 && open; ++i) {
      // Hang-ups and errors are read too, so that recv reports the end; skipped, they would make
      // poll return at once, over and over.
      if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const int from = i == 0 ? client : server;
      const int to = i == 0 ? server : client;
      const ssize_t n = recv(from, buffer, sizeof buffer, 0);
      // A piece is sent on in full before more is read, so a slow receiver holds its sender back.
      open = n > 0 && sendAll(to, buffer, static_cast<std::size_t>(n));
    }
  }
  close(server);
  close(client);
}

}  // namespace testing_support
