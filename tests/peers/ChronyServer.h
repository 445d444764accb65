#pragma once
// A real NTP server for the tests: chronyd in the foreground with a configuration of its own (bound
// to 127.0.0.1 at a free port, answering only loopback, local stratum 10, no upstream servers, no
// command port, its pid file in a temporary folder). -x leaves the machine's clock alone.
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "tests/support/TempDir.h"

namespace testing_support {

class ChronyServer {
 public:
  ChronyServer();
  ~ChronyServer();
  ChronyServer(const ChronyServer&) = delete;
  ChronyServer& operator=(const ChronyServer&) = delete;

  // False (with the reason in `error()`) when chronyd could not be started or never answered.
  bool ready() const { return ready_; }
  const std::string& error() const { return error_; }
  std::uint16_t port() const { return port_; }

 private:
  void start(const std::string& chronyd);

  TempDir dir_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  bool ready_ = false;
  std::string error_;
};

}  // namespace testing_support
