/*
 * Builds two joined network namespaces by running `ip` commands, and tears them down again in the
 * destructor. The constructor does not throw when a command fails: the first failure goes into
 * error_, which ok() reports and which turns later run() and enterB() calls into no-ops. enterB()
 * and leave() work as a pair around originalNs_, the open handle of the way back.
 */
#include "tests/support/NetnsPair.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace testing_support {

namespace {
std::atomic<int> pairsMade{0};
}

bool NetnsPair::run(const std::string& command) {
  // Once one command has failed the rest are skipped, so the constructor needs no checks between
  // its steps and error_ keeps the first cause.
  if (!error_.empty()) return false;
  const int status = std::system((command + " 2>&1").c_str());
  if (status != 0) error_ = "'" + command + "' failed (status " + std::to_string(status) + ")";
  return status == 0;
}

// Namespaces left by a test process that died before its clean-up (named after its process id).
static void removeLeftovers() {
  FILE* list = ::popen("ip netns list 2>/dev/null", "r");
  if (!list) return;
  char line[256];
  std::vector<std::string> stale;
  while (std::fgets(line, sizeof line, list)) {
    const std::string name = std::string(line).substr(0, std::string(line).find_first_of(" \n"));
    if (!name.starts_with("hc-")) continue;
    // Looks for the dash after the process id: in "hc-812-0-a" it is at index 6, which leaves
    // "812".
    const auto dash = name.find('-', 3);
    if (dash == std::string::npos) continue;
    const std::string pid = name.substr(3, dash - 3);
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // Signal 0 only tests whether the process exists. ESRCH means it is gone; a process that may
    // not be signalled gives EPERM, and its namespace is kept.
    if (::kill(std::stoi(pid), 0) != 0 && errno == ESRCH) stale.push_back(name);
  }
  ::pclose(list);
  for (const std::string& name : stale) std::system(("ip netns del " + name + " 2>/dev/null").c_str());
}

NetnsPair::NetnsPair() {
  const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(pairsMade.fetch_add(1));
  nameA_ = "hc-" + tag + "-a";
  nameB_ = "hc-" + tag + "-b";
  // Linux allows 15 characters in an interface name; "hcv", at most seven digits and a letter make
  // 11.
  const std::string vethA = "hcv" + std::to_string(::getpid() % 10000000) + "a";
  const std::string vethB = "hcv" + std::to_string(::getpid() % 10000000) + "b";
  if (::geteuid() != 0) {
    error_ = "making network namespaces needs root";
    return;
  }
  removeLeftovers();
  // Remembers whether this object made the namespace, so the destructor does not delete one it did
  // not add.
  madeA_ = run("ip netns add " + nameA_);
  madeB_ = run("ip netns add " + nameB_);
  run("ip link add " + vethA + " type veth peer name " + vethB);
  run("ip link set " + vethA + " netns " + nameA_);
  run("ip link set " + vethB + " netns " + nameB_);
  for (const auto& [ns, veth, own, other] :
       {std::tuple{nameA_, vethA, std::string(kAddressA), std::string(kAddressB)},
        std::tuple{nameB_, vethB, std::string(kAddressB), std::string(kAddressA)}}) {
    run("ip -n " + ns + " link set " + veth + " name eth0");
    run("ip -n " + ns + " addr add " + own + "/24 dev eth0");
    run("ip -n " + ns + " link set eth0 up");
    run("ip -n " + ns + " link set lo up");
    run("ip -n " + ns + " route add default via " + other);
  }
}

NetnsPair::~NetnsPair() {
  leave();
  // Deleting a namespace removes the veth pair with it.
  if (madeA_) std::system(("ip netns del " + nameA_ + " 2>/dev/null").c_str());
  if (madeB_) std::system(("ip netns del " + nameB_ + " 2>/dev/null").c_str());
}

bool NetnsPair::enterB() {
  if (!ok()) return false;
  // Saved on the first entry only: a second enterB() before leave() would otherwise record B as
  // the way back.
  if (originalNs_ < 0) originalNs_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  const int fd = ::open(("/var/run/netns/" + nameB_).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
    error_ = "could not enter " + nameB_;
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

void NetnsPair::leave() {
  if (originalNs_ < 0) return;
  ::setns(originalNs_, CLONE_NEWNET);
  ::close(originalNs_);
  originalNs_ = -1;
}

pid_t NetnsPair::spawnInA(const std::vector<std::string>& argv) const {
  std::vector<std::string> full{"ip", "netns", "exec", nameA_};
  full.insert(full.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (auto& a : full) args.push_back(a.data());
  args.push_back(nullptr);
  // The argument array is complete before the fork, so the child has nothing to allocate; another
  // thread might have held the heap's lock at that moment.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execvp("ip", args.data());
    ::_exit(127);
  }
  return pid;
}

void NetnsPair::stop(pid_t pid, double graceSeconds) {
  // A failed spawnInA() gives -1, and kill() with -1 would signal every process the caller may
  // reach.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(graceSeconds);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace testing_support
