#pragma once
// A real HTTP server on 127.0.0.1 (an ephemeral port), run on its own thread for a test.
#include <httplib.h>

#include <string>
#include <thread>

namespace testing_support {

class LoopbackHttpServer {
 public:
  LoopbackHttpServer() = default;
  ~LoopbackHttpServer() { stop(); }
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  httplib::Server& routes() { return server_; }
  // Binds (to `port`, or an ephemeral one when 0) on `address` and serves until stop(). When the
  // port is taken, port() is -1 and nothing serves.
  void start(const std::string& address = "127.0.0.1", int port = 0) {
    port_ = port == 0 ? server_.bind_to_any_port(address) : (server_.bind_to_port(address, port) ? port : -1);
    if (port_ < 0) return;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  void stop() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
};

}  // namespace testing_support
