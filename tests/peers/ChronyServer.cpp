#include "tests/peers/ChronyServer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/peers/UnusedPort.h"

namespace testing_support {
namespace {

bool answers(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::uint8_t request[48] = {0x1B};
  bool ok = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 && send(fd, request, sizeof request, 0) == 48) {
    pollfd ready{fd, POLLIN, 0};
    ok = poll(&ready, 1, 200) == 1 && recv(fd, request, sizeof request, 0) == 48;
  }
  close(fd);
  return ok;
}

// Whether the UDP socket bound at 127.0.0.1:`port` is one of process `pid`'s. A port found free can
// be taken by another program (a parallel test's server) before chronyd binds it; chronyd then
// ends, and what answers at the port is the other program, which may go away at any time.
bool ownsPort(pid_t pid, std::uint16_t port) {
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  std::ifstream table("/proc/net/udp");
  std::string line;
  std::getline(table, line);  // the column names
  std::string inode;
  while (std::getline(table, line)) {
    // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
    std::istringstream fields(line);
    std::string column[10];
    for (std::string& c : column) fields >> c;
    if (column[1] == wanted) {
      inode = column[9];
      break;
    }
  }
  if (inode.empty()) return false;
  const std::string socket = "socket:[" + inode + "]";
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code linkError;
    if (std::filesystem::read_symlink(fd.path(), linkError).string() == socket) return true;
  }
  return false;
}

}  // namespace

ChronyServer::ChronyServer() {
  const std::string chronyd = "/usr/sbin/chronyd";
  if (access(chronyd.c_str(), X_OK) != 0) {
    error_ = "chronyd is not installed (scripts/setup installs chrony)";
    return;
  }
  // A port taken in the moment before chronyd binds it makes chronyd end: then on another one.
  for (int attempt = 0; attempt < 5 && !ready_; ++attempt) start(chronyd);
}

void ChronyServer::start(const std::string& chronyd) {
  port_ = unusedUdpPort();
  const auto conf = dir_.path() / "chrony.conf";
  {
    std::ofstream out(conf);
    out << "port " << port_ << "\n"
        << "bindaddress 127.0.0.1\n"
        << "allow 127/8\n"
        << "local stratum 10\n"
        << "cmdport 0\n"
        << "bindcmdaddress /\n"
        << "pidfile " << (dir_.path() / "chronyd.pid").string() << "\n";
  }
  const std::string log = (dir_.path() / "chronyd.log").string();
  pid_ = fork();
  if (pid_ == 0) {
    // Ends with the test process, even one that crashed, and writes its log to its own file, so
    // that it never holds the test runner's output pipe open.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      close(out);
    }
    setpgid(0, 0);
    execl(chronyd.c_str(), "chronyd", "-d", "-x", "-u", "root", "-f", conf.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (answers(port_) && ownsPort(pid_, port_)) {
      ready_ = true;
      error_.clear();
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "chronyd ended at start";
      return;
    }
  }
  error_ = "chronyd did not answer within 20 s";
}

ChronyServer::~ChronyServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

}  // namespace testing_support
