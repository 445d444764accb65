#include "bench/support/VsftpdServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace testing_support {
namespace {

constexpr const char* kBinary = "/usr/sbin/vsftpd";
// The unprivileged account the vsftpd package makes for anonymous sessions.
constexpr const char* kLoginAccount = "ftp";
constexpr int kPassivePorts = 8;

std::mt19937& rng() {
  static std::mt19937 generator(std::random_device{}());
  return generator;
}

int randomIn(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng()); }

// Whether something on address:port answers with an FTP greeting within the time.
bool greets(const std::string& address, int port, std::chrono::milliseconds within) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  bool ok = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    pollfd p{fd, POLLIN, 0};
    char buffer[64] = {};
    if (poll(&p, 1, static_cast<int>(within.count())) == 1 && read(fd, buffer, sizeof buffer - 1) >= 3)
      ok = std::string(buffer, 3) == "220";
  }
  close(fd);
  return ok;
}

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = readFile(entry.path() / "stat");
    // "pid (command) state ppid ...": the command may hold spaces and parentheses.
    const auto commandEnd = stat.rfind(')');
    if (commandEnd == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(stat.c_str() + commandEnd + 1, " %c %ld", &state, &ppid) == 2 && ppid == parent)
      children.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return children;
}

}  // namespace

VsftpdServer::VsftpdServer(Options options) : options_(options) {
  if (!getpwnam(kLoginAccount))
    throw std::runtime_error(std::string("test FTP server: no \"") + kLoginAccount +
                             "\" account (the vsftpd package makes it)");
  // The sessions run under the login's account and must reach the login folder.
  fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  fs::create_directories(dir_ / "empty");
  // The login folder itself stays the benchmark's (vsftpd refuses a confined login whose root it
  // may write); the folders made in it with makeUserFolder take the uploads.
  home_ = dir_ / "home";
  fs::create_directories(home_);
  config_ = dir_ / "vsftpd.conf";
  log_ = dir_ / "protocol.log";
  errors_ = dir_ / "errors.txt";
}

VsftpdServer::~VsftpdServer() { stop(); }

void VsftpdServer::giveToLogin(const fs::path& path) const {
  const passwd* account = getpwnam(kLoginAccount);
  if (!account || chown(path.c_str(), account->pw_uid, account->pw_gid) != 0)
    throw std::runtime_error("test FTP server: chown of " + path.string() + " failed");
}

std::string VsftpdServer::rootUrl() const { return "ftp://" + address_ + ":" + std::to_string(port_) + "/"; }

void VsftpdServer::writeConfig() const {
  std::ofstream out(config_, std::ios::trunc);
  out << "listen=YES\n"
         "listen_ipv6=NO\n"
         "background=NO\n"
      << "listen_address=" << address_ << "\n"
      << "listen_port=" << port_ << "\n"
      // The anonymous login only, confined to the benchmark's folder, which it may change.
      << "anonymous_enable=YES\n"
         "local_enable=NO\n"
         "no_anon_password=YES\n"
      << "ftp_username=" << kLoginAccount << "\n"
      << "anon_root=" << home_.string() << "\n"
      << "write_enable=YES\n"
         "anon_upload_enable=YES\n"
         "anon_mkdir_write_enable=YES\n"
         "anon_other_write_enable=YES\n"
         "anon_world_readable_only=NO\n"
         "anon_umask=022\n"
         "pasv_enable=YES\n"
      << "pasv_address=" << address_ << "\n"
      << "pasv_min_port=" << port_ + 1 << "\n"
      << "pasv_max_port=" << port_ + kPassivePorts << "\n"
      << "seccomp_sandbox=NO\n"
         "isolate=NO\n"
         "isolate_network=NO\n"
         "xferlog_enable=YES\n"
         "log_ftp_protocol=YES\n"
      << "vsftpd_log_file=" << log_.string() << "\n"
      << "secure_chroot_dir=" << (dir_ / "empty").string() << "\n"
      << "anon_max_rate=" << options_.maxRateBytesPerSecond << "\n";
}

void VsftpdServer::start() {
  if (running()) return;
  std::string failure;
  // Each try takes another loopback address and port, in case a neighbouring test holds them.
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (address_.empty() || attempt > 0) {
      address_ = "127.0.0." + std::to_string(randomIn(2, 254));
      port_ = randomIn(20000, 31000);
    }
    if (launch(failure)) return;
  }
  throw std::runtime_error("test FTP server did not start: " + failure);
}

bool VsftpdServer::launch(std::string& failure) {
  writeConfig();
  // vsftpd checks that its configuration belongs to root.
  chmod(config_.c_str(), 0600);
  fs::remove(errors_);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // vsftpd writes its start-up errors to descriptor 0.
  posix_spawn_file_actions_addopen(&actions, 0, errors_.c_str(), O_RDWR | O_CREAT, 0644);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const std::string binary = kBinary;
  const std::string config = config_.string();
  std::vector<char*> argv{const_cast<char*>(binary.c_str()), const_cast<char*>(config.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, kBinary, &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    failure = "could not run " + binary;
    return false;
  }
  pid_ = pid;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      failure = readFile(errors_);
      return false;
    }
    if (greets(address_, port_, std::chrono::milliseconds(500))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  failure = "no greeting within 5 s; " + readFile(errors_);
  stop();
  return false;
}

void VsftpdServer::stop() {
  if (pid_ <= 0) return;
  // Each session process makes a process group of its own, so a signal to the listener's group
  // would leave the sessions running. The listener is held still first, so that it starts no new
  // session meanwhile; then every session's group goes, then the listener.
  kill(pid_, SIGSTOP);
  for (const pid_t session : childrenOf(pid_)) {
    kill(-session, SIGKILL);
    kill(session, SIGKILL);
  }
  kill(-pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

void VsftpdServer::makeUserFolder(const fs::path& relative) const {
  fs::path at = home_;
  for (const auto& part : relative) {
    at /= part;
    if (fs::exists(at)) continue;
    fs::create_directory(at);
    giveToLogin(at);
  }
}

void VsftpdServer::putUserFile(const fs::path& relative, const std::string& bytes) const {
  if (relative.has_parent_path()) makeUserFolder(relative.parent_path());
  const fs::path file = home_ / relative;
  writeFile(file, bytes);
  giveToLogin(file);
}

std::string VsftpdServer::protocolLog() const { return readFile(log_); }

}  // namespace testing_support
