// The relay stand-in as a program, for trying the camera stream by hand:
//
//   stream-test-relay [--address A] [--port P]
//
// Serves the signalling dialect on A:P (127.0.0.1:8888 by default) and relays between the
// sessions of one connection id until SIGTERM or SIGINT; every request is printed.
#include <csignal>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "tests/support/SignalingRelay.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
  std::string address = "127.0.0.1";
  int port = 8888;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--address") address = argv[i + 1];
    else if (key == "--port") port = std::stoi(argv[i + 1]);
    else {
      std::cerr << "relay: unknown option " << key << "\n";
      return 2;
    }
  }
  std::signal(SIGTERM, onSignal);
  std::signal(SIGINT, onSignal);
  testing_support::SignalingRelay relay;
  relay.start(address, port);
  if (relay.port() <= 0) {
    std::cerr << "relay: cannot listen on " << address << ":" << port << "\n";
    return 1;
  }
  std::cerr << "relay: listening on " << address << ":" << relay.port() << "\n";
  std::size_t printed = 0;
  while (!stopRequested) {
    const auto transcript = relay.transcript();
    for (; printed < transcript.size(); ++printed) {
      const auto& e = transcript[printed];
      if (e.method == "GET") continue;  // the polls, once a second per side
      std::cerr << "relay: " << e.method << " " << e.target << " [" << e.sessionId << "] " << e.status << "\n";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  relay.stop();
  return 0;
}
