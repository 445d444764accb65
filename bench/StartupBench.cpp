// Start-up of the application program, measured from outside as a user sees it:
//   --help          the time from spawning `headset-client --help` to its exit;
//   first datagram  the time from spawning the program (own data folder and storage root, console
//                   script: the receiver's address and port, then Connect) to the first tracking
//                   record arriving at a UDP receiver on loopback.
// Each figure is the median (and the minimum) of several rounds, the programs alternating within
// a round so that the machine's load falls on all of them alike. Also the number of shared
// libraries the program loads, as the dynamic loader lists them.
//
//   bench_StartupBench [--rounds N] [--app PATH]...     (default: the headset-client of this build,
//                                                         ../app/headset-client from this program)
//
// With several --app, the programs are measured side by side (an earlier build against this one).
// Other arguments are ignored, so that the benchmark runner's flags do no harm.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

pid_t spawn(const std::vector<std::string>& args, bool quiet) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start " + args[0]);
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

double helpMilliseconds(const std::string& app) {
  const auto start = Clock::now();
  const int status = waitFor(spawn({app, "--help"}, true));
  const double took = millisecondsSince(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(app + " --help failed");
  return took;
}

// A UDP socket on 127.0.0.1 with an ephemeral port.
class Receiver {
 public:
  Receiver() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("the receiver's socket cannot be bound");
    timeval timeout{30, 0};  // a program that never sends fails the round instead of hanging
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Receiver() { ::close(fd_); }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  int port() const { return port_; }
  bool awaitOne() {
    std::array<char, 65536> buffer{};
    return ::recv(fd_, buffer.data(), buffer.size(), 0) > 0;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

double firstDatagramMilliseconds(const std::string& app, const fs::path& scratch) {
  Receiver receiver;
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  const fs::path script = scratch / "connect.txt";
  std::ofstream(script) << "type Canvas/Console/IP 127.0.0.1\n"
                        << "type Canvas/Console/Port " << receiver.port() << "\n"
                        << "press Canvas/Console/Connect\n";
  const auto start = Clock::now();
  const pid_t pid = spawn({app, "--data-dir", (scratch / "data").string(), "--storage-root", (scratch / "sdcard").string(),
                           "--no-stdin", "--log-level", "none", "--script", script.string()},
                          true);
  const bool got = receiver.awaitOne();
  const double took = millisecondsSince(start);
  ::kill(pid, SIGTERM);
  waitFor(pid);
  fs::remove_all(scratch);
  if (!got) throw std::runtime_error(app + " sent no datagram within 30 s");
  return took;
}

// The libraries the program loads, counted from the loader's own listing.
int loadedLibraries(const std::string& app) {
  const std::string command = "LD_TRACE_LOADED_OBJECTS=1 '" + app + "' 2>/dev/null | wc -l";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  int count = -1;
  if (std::fscanf(pipe, "%d", &count) != 1) count = -1;
  ::pclose(pipe);
  return count;
}

struct Figures {
  std::vector<double> help;
  std::vector<double> datagram;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
  int rounds = 11;
  std::vector<std::string> apps;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--app") == 0 && i + 1 < argc) apps.emplace_back(argv[++i]);
  }
  if (apps.empty()) apps.push_back((fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "headset-client").string());
  const fs::path scratch = fs::temp_directory_path() / ("hc-startup-bench-" + std::to_string(::getpid()));
  try {
    std::vector<Figures> figures(apps.size());
    for (std::size_t a = 0; a < apps.size(); ++a) helpMilliseconds(apps[a]);  // the page cache holds them all
    for (int r = 0; r < rounds; ++r) {
      for (std::size_t a = 0; a < apps.size(); ++a) {
        figures[a].help.push_back(helpMilliseconds(apps[a]));
        figures[a].datagram.push_back(firstDatagramMilliseconds(apps[a], scratch));
      }
    }
    std::printf("start-up, %d rounds (median / minimum):\n", rounds);
    std::printf("| program | shared libraries | --help | first datagram |\n|---|---|---|---|\n");
    for (std::size_t a = 0; a < apps.size(); ++a) {
      std::printf("| %s | %d | %.0f / %.0f ms | %.0f / %.0f ms |\n", apps[a].c_str(), loadedLibraries(apps[a]),
                  median(figures[a].help), minimum(figures[a].help), median(figures[a].datagram),
                  minimum(figures[a].datagram));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "startup bench: %s\n", e.what());
    fs::remove_all(scratch);
    return 1;
  }
  return 0;
}
