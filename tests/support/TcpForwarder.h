#pragma once
// Passes TCP connections made to one address and port on to another, byte for byte in both
// directions, each on a thread of its own, until either side closes. For a server that a test can
// start only on a port of its own choosing while the client expects a fixed one (FTP's 21): the
// outgoing connection is made from the client's own address, so the server sees the same client
// on the forwarded control connection as on any direct data connection.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class TcpForwarder {
 public:
  // Throws when `listenAddress`:`listenPort` cannot be bound.
  TcpForwarder(const std::string& listenAddress, int listenPort, const std::string& targetAddress, int targetPort);
  ~TcpForwarder();
  TcpForwarder(const TcpForwarder&) = delete;
  TcpForwarder& operator=(const TcpForwarder&) = delete;

 private:
  void acceptLoop();
  void pump(int client);

  std::string targetAddress_;
  int targetPort_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace testing_support
