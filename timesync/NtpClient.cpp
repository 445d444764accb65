#include "timesync/NtpClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/Log.h"
#include "timesync/NtpPacket.h"

NtpClient::NtpClient(std::string server, std::int32_t port_) : _server(std::move(server)), port(port_) {
  _socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

NtpClient::~NtpClient() { Dispose(true); }

void NtpClient::Dispose() { Dispose(true); }

void NtpClient::Dispose(bool disposing) {
  if (disposedValue) return;
  if (disposing && _socket >= 0) close(_socket);
  _socket = -1;
  disposedValue = true;
}

DateTicks::Ticks NtpClient::GetNetworkTime() {
  std::string cause;
  try {
    if (disposedValue || _socket < 0) throw std::runtime_error("the client was disposed");
    const auto peer = UdpPeer::resolve(_server, port, cause);
    if (!peer) throw std::runtime_error(cause);
    if (connect(_socket, reinterpret_cast<const sockaddr*>(&peer->address), sizeof peer->address) != 0)
      throw std::runtime_error(std::strerror(errno));
    auto buffer = NtpPacket::request();
    if (send(_socket, buffer.data(), buffer.size(), 0) < 0) throw std::runtime_error(std::strerror(errno));
    pollfd ready{_socket, POLLIN, 0};
    const int n = poll(&ready, 1, kReceiveTimeoutMs);
    if (n == 0) throw std::runtime_error("the receive timed out");
    if (n < 0 || recv(_socket, buffer.data(), buffer.size(), 0) < 0) throw std::runtime_error(std::strerror(errno));
    if (const std::string rejection = NtpPacket::rejectionOf(buffer); !rejection.empty()) throw std::runtime_error(rejection);
    return NtpPacket::toTicksWholeMilliseconds(NtpPacket::transmitOf(buffer));
  } catch (const std::runtime_error& e) {
    Failure failure(e.what());
    engine::Log::error(std::string(failure.what()) + " " + failure.cause());
    throw failure;
  }
}
