/*
 * Runs an FTP server as a child Python process for tests. The constructor prepares folders, files
 * and login names; start() writes the settings as JSON, spawns the script and polls until the
 * server greets. After that the two sides share files: the script serves the home folders, rereads
 * the read-only list and appends to the protocol log. pid_ is positive while a child is held, and
 * stop(), freeze() and thaw() do nothing without one. freezeAndSettle() suspends the child and
 * measures what the kernel has received on its behalf.
 */
#include "tests/support/PyFtpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace testing_support {
namespace {

// pyftpdlib is importable only by Debian's own interpreter.
constexpr const char* kPython = "/usr/bin/python3";

// The server: virtual users only, a protocol log, optional throttling, SIZE left out on request,
// and folders made read-only through a list the test may extend while the server runs.
constexpr const char* kScript = R"PY(
import errno, json, logging, os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

config = json.load(open(sys.argv[1]))
logging.basicConfig(level=logging.ERROR)
log = open(config["log"], "a", buffering=1)

class Authorizer(DummyAuthorizer):
    def has_perm(self, username, perm, path=None):
        if path is not None and perm in "adfmwMT":
            try:
                with open(config["readOnly"]) as listed:
                    folders = [line.rstrip("\n") for line in listed if line.strip()]
            except OSError:
                folders = []
            real = os.path.realpath(path)
            for folder in folders:
                if real == folder or real.startswith(folder + os.sep):
                    return False
        return super().has_perm(username, perm, path)

authorizer = Authorizer()
authorizer.add_user(config["user"], config["password"], config["home"], perm="elradfmwMT")
authorizer.add_user(config["openUser"], "", config["openHome"], perm="elradfmwMT")

class Handler(FTPHandler):
    def pre_process_command(self, line, cmd, arg):
        log.write('FTP command: "%s"\n' % ("PASS <hidden>" if cmd == "PASS" else line))
        super().pre_process_command(line, cmd, arg)

    def respond(self, resp, logfun=logging.debug):
        log.write('FTP response: "%s"\n' % resp)
        super().respond(resp, logfun)

# The listing of a DOS-style server: "MM-DD-YY  HH:MMAM", then "<DIR>" or the size, the name from
# character 39 on.
class DosListingFS(AbstractedFS):
    def format_list(self, basedir, listing, ignore_err=True):
        for basename in listing:
            path = os.path.join(basedir, basename)
            if os.path.isdir(path):
                line = "01-02-26  03:04PM       <DIR>          %s\r\n" % basename
            else:
                line = "01-02-26  03:04PM %20d %s\r\n" % (os.path.getsize(path), basename)
            yield line.encode("utf8")

# A file on a disk with room for `room` bytes: the write beyond fails as on a full disk.
class LimitedFile:
    def __init__(self, file, room):
        self._file = file
        self._room = room
    def write(self, data):
        if len(data) > self._room:
            self._file.write(data[:self._room])
            self._room = 0
            raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))
        self._room -= len(data)
        return self._file.write(data)
    def __getattr__(self, name):
        return getattr(self._file, name)

Handler.authorizer = authorizer
if config["dosListing"]:
    Handler.abstracted_fs = DosListingFS
if config["diskSpace"] > 0:
    class FullDiskFS(Handler.abstracted_fs):
        def open(self, filename, mode):
            opened = super().open(filename, mode)
            return LimitedFile(opened, config["diskSpace"]) if ("w" in mode or "a" in mode) else opened
    Handler.abstracted_fs = FullDiskFS
Handler.auth_failed_timeout = 0
Handler.banner = "ready"
if config["withoutSize"]:
    Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k != "SIZE"}
if config["rate"] > 0:
    class Throttled(ThrottledDTPHandler):
        read_limit = config["rate"]
        write_limit = config["rate"]
    Handler.dtp_handler = Throttled

try:
    server = FTPServer((config["address"], config["port"]), Handler)
except OSError as error:
    sys.stderr.write("bind: %s\n" % error)
    sys.exit(3)
server.serve_forever(handle_exit=False)
)PY";

// One generator for the whole process, seeded from the system, so that test processes running side
// by side are unlikely to draw the same addresses and names.
std::mt19937& rng() {
  static std::mt19937 generator(std::random_device{}());
  return generator;
}

int randomIn(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng()); }

std::string randomText(int length) {
  static constexpr char kChars[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string text;
  // sizeof counts the terminating zero as well, so the last valid index is two below it: for "abc"
  // sizeof is 4 and the highest index 2.
  for (int i = 0; i < length; ++i) text += kChars[randomIn(0, static_cast<int>(sizeof(kChars)) - 2)];
  return text;
}

// Quotes a string for the JSON settings by escaping quotes and backslashes: a"b becomes "a\"b".
// Other characters are copied as they are, so the text must not hold control characters such as a
// newline.
std::string jsonText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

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
    // A successful connect is not enough, since the kernel completes it for a listening socket
    // before the program accepts. Only the 220 reply, FTP's "ready", shows that the server is
    // handling clients.
    if (poll(&p, 1, static_cast<int>(within.count())) == 1 && read(fd, buffer, sizeof buffer - 1) >= 3)
      ok = std::string(buffer, 3) == "220";
  }
  close(fd);
  return ok;
}

}  // namespace

PyFtpServer::PyFtpServer(Options options) : options_(std::move(options)) {
  home_ = dir_ / "home";
  openHome_ = dir_ / "open-home";
  // The home folders must exist before writeConfig(), because fs::canonical fails on a missing
  // path. Making them here also lets a test put files in place before start().
  fs::create_directories(home_);
  fs::create_directories(openHome_);
  script_ = dir_ / "server.py";
  config_ = dir_ / "server.json";
  log_ = dir_ / "protocol.log";
  errors_ = dir_ / "errors.txt";
  readOnly_ = dir_ / "read-only.txt";
  writeFile(script_, kScript);
  // An empty list means no folder is read-only; makeReadOnly() appends to it later.
  writeFile(readOnly_, "");
  user_ = options_.user.empty() ? "ftp_" + randomText(8) : options_.user;
  openUser_ = options_.openUser.empty() ? "open_" + randomText(8) : options_.openUser;
  password_ = randomText(16);
  // A given address brings its port with it and is never changed. Without one, the choice is left
  // to start().
  if (!options_.address.empty()) {
    address_ = options_.address;
    port_ = options_.port;
  }
}

PyFtpServer::~PyFtpServer() { stop(); }

std::string PyFtpServer::rootUrl() const { return "ftp://" + address_ + ":" + std::to_string(port_) + "/"; }

// Called for each launch, since the address and port may differ from the try before. The stream
// closes on return, so the settings are complete before the child is spawned to read them.
void PyFtpServer::writeConfig() const {
  std::ofstream out(config_, std::ios::trunc);
  out << "{\"address\": " << jsonText(address_) << ", \"port\": " << port_ << ", \"user\": " << jsonText(user_)
      << ", \"password\": " << jsonText(password_) << ", \"openUser\": " << jsonText(openUser_)
      << ", \"home\": " << jsonText(fs::canonical(home_).string())
      << ", \"openHome\": " << jsonText(fs::canonical(openHome_).string())
      << ", \"log\": " << jsonText(log_.string()) << ", \"readOnly\": " << jsonText(readOnly_.string())
      << ", \"rate\": " << options_.maxRateBytesPerSecond
      << ", \"withoutSize\": " << (options_.withoutSize ? "true" : "false")
      << ", \"diskSpace\": " << options_.diskSpaceBytes
      << ", \"dosListing\": " << (options_.dosListing ? "true" : "false") << "}\n";
}

void PyFtpServer::start() {
  if (running()) return;
  std::string failure;
  // With a fixed address another draw is not possible, so there is a single try.
  const bool fixed = !options_.address.empty();
  // Each try takes another loopback address and port, in case a neighbouring test holds them; a
  // restart after stop() keeps the ones it had.
  for (int attempt = 0; attempt < (fixed ? 1 : 10); ++attempt) {
    if (!fixed && (address_.empty() || attempt > 0)) {
      address_ = "127.0.0." + std::to_string(randomIn(2, 254));
      port_ = randomIn(20000, 31000);
    }
    if (launch(failure)) return;
  }
  // `failure` holds the reason of the last try only.
  throw std::runtime_error("test FTP server did not start: " + failure);
}

// Makes one try at running the server. Returns true once it greets; otherwise puts the reason into
// `failure` and leaves no child of this try behind.
bool PyFtpServer::launch(std::string& failure) {
  writeConfig();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Standard error joins the file just opened as standard output, so this must follow that action.
  // Python's tracebacks and the script's bind message then end up in errors_.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // Keeps the test's other descriptors out of the server. An inherited socket would stay open as
  // long as the child lives, and its peer would not see the test close it.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const std::string binary = kPython;
  const std::string script = script_.string();
  const std::string config = config_.string();
  std::vector<char*> argv{const_cast<char*>(binary.c_str()), const_cast<char*>(script.c_str()),
                          const_cast<char*>(config.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, kPython, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    failure = "could not run " + binary;
    return false;
  }
  // Set before the polling begins, because stop() below acts only on a positive pid_.
  pid_ = pid;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // The child ended before it greeted, for example with exit code 3 when it could not bind. This
    // call has reaped it, so pid_ must be cleared: the number may soon belong to another process.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      failure = readFile(errors_);
      return false;
    }
    if (greets(address_, port_, std::chrono::milliseconds(500))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  failure = "no greeting within 20 s; " + readFile(errors_);
  // The silent child has to go before the next try, which would overwrite pid_ and lose track of
  // it.
  stop();
  return false;
}

void PyFtpServer::stop() {
  if (pid_ <= 0) return;
  // SIGKILL also ends a process that freeze() has stopped, whereas SIGTERM would stay pending
  // until it was continued.
  kill(pid_, SIGKILL);
  int status = 0;
  // Waits again when a signal interrupts the call; any other error ends the loop.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // The next child starts out running; with the flag still set, freeze() would do nothing to it.
  frozen_ = false;
}

// Suspends the server without closing its connections. The kernel goes on accepting bytes for its
// sockets until their buffers are full, so a client sees a peer that is connected but does not
// answer.
void PyFtpServer::freeze() {
  if (pid_ > 0 && !frozen_) {
    kill(pid_, SIGSTOP);
    frozen_ = true;
  }
}

void PyFtpServer::thaw() {
  if (pid_ > 0 && frozen_) {
    kill(pid_, SIGCONT);
    frozen_ = false;
  }
}

// Adds up the bytes that have arrived for the server's address but that it has not read yet. The
// port is not compared, so control and data connections both count. An address that cannot be
// parsed gives 0.
std::int64_t PyFtpServer::receiveQueueBytes() const {
  in_addr server{};
  if (inet_pton(AF_INET, address_.c_str(), &server) != 1) return 0;
  // The table prints an address as its four bytes in memory order, read as one hexadecimal word.
  char local[16];
  std::snprintf(local, sizeof local, "%08X:", static_cast<unsigned>(server.s_addr));
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  std::int64_t queued = 0;
  constexpr const char* kListening = "0A";
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, ownAddress, peerAddress, state, queues;
    if (!(fields >> slot >> ownAddress >> peerAddress >> state >> queues)) continue;
    // For a listening socket this column counts connections waiting to be accepted, not bytes, so
    // it must stay out of the sum.
    if (ownAddress.rfind(local, 0) != 0 || state == kListening) continue;
    const auto colon = queues.find(':');
    if (colon == std::string::npos) continue;
    // The column reads sent:received in hexadecimal: "00000000:0001F400" adds 128000 bytes.
    queued += static_cast<std::int64_t>(std::stoull(queues.substr(colon + 1), nullptr, 16));
  }
  return queued;
}

// Stops the server and returns the size of its receive queue once that has come to rest. The
// server stays frozen afterwards, until thaw() or stop().
std::int64_t PyFtpServer::freezeAndSettle() {
  freeze();
  // A loaded machine may take a while to send into a window that is still open: the queue counts
  // as settled once it has not changed for 300 ms.
  constexpr auto kStill = std::chrono::milliseconds(300);
  // Bounds the wait: if the queue is still changing after 10 s, the latest reading is returned.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::int64_t queued = receiveQueueBytes();
  auto since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::int64_t now = receiveQueueBytes();
    // Each change starts the quiet period again: if the last one is seen at 140 ms, the loop ends
    // at about 440 ms.
    if (now != queued) {
      queued = now;
      since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - since >= kStill) {
      break;
    }
  }
  return queued;
}

void PyFtpServer::makeUserFolder(const fs::path& relative) const { fs::create_directories(home_ / relative); }

void PyFtpServer::putUserFile(const fs::path& relative, const std::string& bytes) const {
  // "a/b.txt" needs the folder "a" first; a bare "b.txt" has no parent and goes straight into the
  // home folder.
  if (relative.has_parent_path()) makeUserFolder(relative.parent_path());
  writeFile(home_ / relative, bytes);
}

// Takes effect without a restart, because the script reads the list again at each check of a write
// permission. Only the server refuses: the folder's own permissions do not change, so
// putUserFile() can still write there.
void PyFtpServer::makeReadOnly(const fs::path& relative) const {
  makeUserFolder(relative);
  std::ofstream out(readOnly_, std::ios::app);
  // The script compares with the real path of the target, so the entry must have its symbolic
  // links resolved as well or it would not match.
  out << fs::canonical(home_ / relative).string() << "\n";
}

// The script writes the log line by line, so it can be read while the server runs. It is opened
// for appending, so lines from before a restart remain.
std::string PyFtpServer::protocolLog() const { return readFile(log_); }

}  // namespace testing_support
