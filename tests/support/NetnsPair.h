#pragma once
// Two network namespaces of a test's own, joined by a veth pair whose ends are named eth0 (the ICE
// agent skips interfaces named veth*), each with a default route to the other end so that a UDP
// connect to a public address picks the eth0 address. Nothing leaves the pair. Names are unique
// per process; the destructor removes both namespaces. Needs root.
#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

class NetnsPair {
 public:
  NetnsPair();
  ~NetnsPair();
  NetnsPair(const NetnsPair&) = delete;
  NetnsPair& operator=(const NetnsPair&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& nameA() const { return nameA_; }
  const std::string& nameB() const { return nameB_; }
  static constexpr const char* kAddressA = "10.77.0.1";
  static constexpr const char* kAddressB = "10.77.0.2";

  // Moves the calling thread into B (threads it starts afterwards are in B too).
  bool enterB();
  // Back to the namespace the thread was in before.
  void leave();
  // Starts a program inside A; returns its process id (or -1).
  pid_t spawnInA(const std::vector<std::string>& argv) const;
  // SIGTERM, then waits for it (SIGKILL after `graceSeconds`).
  static void stop(pid_t pid, double graceSeconds = 10);

 private:
  bool run(const std::string& command);

  std::string nameA_, nameB_;
  std::string error_;
  int originalNs_ = -1;
  bool madeA_ = false, madeB_ = false;
};

}  // namespace testing_support
