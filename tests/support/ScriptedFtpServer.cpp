/*
 * Serves one FTP client at a time on a single thread: an accepted control connection is answered
 * command by command until the client quits or drops, then the next one is taken. EPSV opens a
 * listener for one data connection, which the LIST or STOR after it takes up. Waits for input go
 * in steps of 20 ms, so that the destructor's stop flag is noticed. Folders, files and the command
 * list outlive a connection and are shared with the test's thread under the mutex, while the
 * working folder starts at the root for each connection.
 */
#include "tests/support/ScriptedFtpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testing_support {
namespace {

// Loops because write may take only part of the text. A failed write is dropped here; the
// conversation ends at a later read.
void say(int fd, const std::string& line) {
  const std::string text = line + "\r\n";
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

// {"Other", "T"} gives "Other/T"; no segments give "", the name of the root.
std::string join(const std::vector<std::string>& segments) {
  std::string path;
  for (const auto& s : segments) path += (path.empty() ? "" : "/") + s;
  return path;
}

}  // namespace

int ListenOnLoopback(int backlog, int receiveBuffer) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Before listening, so that accepted connections offer a small window from the start.
  if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  // The port stays 0, so the system picks a free one at bind; PortOf reads it back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, backlog) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int PortOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// The socket listens before the thread starts, so a client may connect as soon as the constructor
// returns; until serve() gets to it, the connection waits in the backlog.
ScriptedFtpServer::ScriptedFtpServer(Options options) : options_(options), listener_(ListenOnLoopback(8)) {
  if (listener_ < 0) throw std::runtime_error("scripted FTP server: no listening socket");
  thread_ = std::thread([this] { serve(); });
}

// The thread polls the listener until it sees the flag, so the socket may be closed only after the
// join.
ScriptedFtpServer::~ScriptedFtpServer() {
  stop_ = true;
  thread_.join();
  close(listener_);
}

std::string ScriptedFtpServer::rootUrl() const { return "ftp://127.0.0.1:" + std::to_string(PortOf(listener_)) + "/"; }

bool ScriptedFtpServer::hasFile(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return files_.count(path) != 0;
}

// A missing file and an empty one both give ""; hasFile() tells them apart.
std::string ScriptedFtpServer::file(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto it = files_.find(path);
  return it == files_.end() ? std::string() : it->second;
}

bool ScriptedFtpServer::hasFolder(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return folders_.count(path) != 0;
}

std::vector<std::string> ScriptedFtpServer::commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

// True also when the peer has hung up or the socket failed, since poll reports those too; the read
// that follows then finds out. False only when the server is stopping.
bool ScriptedFtpServer::waitReadable(int fd) {
  while (!stop_) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) == 1) return true;
  }
  return false;
}

// Reads byte by byte, so that what follows the newline stays in the socket for the next call.
// "PWD\r\n" gives "PWD"; a last line cut off before its newline is not delivered.
bool ScriptedFtpServer::readLine(int fd, std::string& line) {
  line.clear();
  char c = 0;
  while (waitReadable(fd)) {
    if (read(fd, &c, 1) != 1) return false;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    line += c;
  }
  return false;
}

// Throws away what arrives, since only reading shows that the client has closed.
void ScriptedFtpServer::holdUntilClosed(int fd) {
  char buffer[4096];
  while (waitReadable(fd))
    if (read(fd, buffer, sizeof buffer) <= 0) return;
}

void ScriptedFtpServer::serve() {
  while (waitReadable(listener_)) {
    const int control = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (control < 0) continue;
    if (options_.silent)
      holdUntilClosed(control);
    else
      converse(control);
    close(control);
  }
}

// Builds the key used in folders_ and files_: no slash at either end, "" for the root. In "Other",
// the name "T//a.txt" gives "Other/T/a.txt". The "/" added to the name makes the loop flush the
// last part as well.
std::string ScriptedFtpServer::resolve(const std::string& cwd, const std::string& name) const {
  std::vector<std::string> segments;
  if (!cwd.empty()) segments.push_back(cwd);
  std::string part;
  for (const char c : name + "/") {
    if (c != '/') {
      part += c;
      continue;
    }
    if (!part.empty()) segments.push_back(part);
    part.clear();
  }
  return join(segments);
}

void ScriptedFtpServer::converse(int control) {
  int dataListener = -1;
  std::string cwd;
  say(control, "220 scripted");
  std::string line;
  // Takes one data connection and closes its listener, so each transfer needs an EPSV of its own.
  // Gives -1 when none came before or the server is stopping.
  auto acceptData = [&]() -> int {
    if (dataListener < 0 || !waitReadable(dataListener)) return -1;
    const int data = accept4(dataListener, nullptr, nullptr, SOCK_CLOEXEC);
    close(dataListener);
    dataListener = -1;
    return data;
  };
  while (readLine(control, line)) {
    {
      // Noted before the reply goes out, so a client that has its answer finds the command in
      // commands().
      std::lock_guard lock(mutex_);
      commands_.push_back(line);
    }
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    // Cut at the first space only, so that names with spaces stay whole.
    const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (verb == "USER") {
      say(control, "331 password please");
    } else if (verb == "PASS") {
      say(control, "230 in");
    } else if (verb == "PWD") {
      say(control, "257 \"/\" is the current directory");
    } else if (verb == "CWD") {
      const std::string target = resolve(cwd, argument);
      bool known = false;
      {
        std::lock_guard lock(mutex_);
        known = folders_.count(target) != 0;
      }
      if (known) {
        cwd = target;
        say(control, "250 ok");
      } else {
        say(control, "550 no such folder");
      }
    } else if ((verb == "MKD" || verb == "DELE") && !options_.refusal.empty()) {
      // Tested ahead of the ordinary DELE and MKD branches, so a refused command changes nothing
      // in memory.
      say(control, options_.refusal);
    } else if (verb == "DELE") {
      std::lock_guard lock(mutex_);
      say(control, files_.erase(resolve(cwd, argument)) ? "250 deleted" : "550 no such file");
    } else if (verb == "MKD") {
      const std::string target = resolve(cwd, argument);
      // The parent must exist: "Other/T" needs "Other", while "Other" has the parent "", which
      // folders_ holds from the start.
      const auto slash = target.rfind('/');
      const std::string parent = slash == std::string::npos ? std::string() : target.substr(0, slash);
      std::lock_guard lock(mutex_);
      if (folders_.count(target) || !folders_.count(parent)) {
        say(control, "550 cannot make it");
      } else {
        folders_.insert(target);
        say(control, "257 made");
      }
    } else if (verb == "TYPE") {
      say(control, "200 ok");
    } else if (verb == "EPSV") {
      // A listener left over from an EPSV without a transfer is replaced, not leaked.
      if (dataListener >= 0) close(dataListener);
      // With a small receive buffer the client's sending stops after little data.
      dataListener = ListenOnLoopback(1, options_.stallData ? 4096 : 0);
      say(control, "229 Entering Extended Passive Mode (|||" + std::to_string(PortOf(dataListener)) + "|)");
    } else if (verb == "LIST") {
      const int data = acceptData();
      say(control, "150 here it comes");
      // Closed without a byte: every listing is empty.
      if (data >= 0) close(data);
      say(control, "226 done");
    } else if (verb == "STOR") {
      const std::string target = resolve(cwd, argument);
      const int data = acceptData();
      say(control, "150 go ahead");
      if (data < 0) break;
      if (options_.stallData) {
        // Set before the hold, so a test can see it while the connections are still open. The hold
        // reads the control connection only; the data connection must stay unread for its window
        // to fill.
        dataStalled_ = true;
        holdUntilClosed(control);
        close(data);
        break;
      }
      std::string bytes;
      char buffer[65536];
      // Only the client's orderly close of the data connection makes an upload complete. After a
      // read error or a stop nothing is stored and the control connection ends without a 226.
      bool complete = false;
      while (waitReadable(data)) {
        const ssize_t n = read(data, buffer, sizeof buffer);
        if (n < 0) break;
        if (n == 0) {
          complete = true;
          break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
      }
      close(data);
      if (!complete) break;
      {
        // Stored before the 226, so a client told of success finds the file there.
        std::lock_guard lock(mutex_);
        files_[target] = std::move(bytes);
      }
      say(control, "226 stored");
    } else if (verb == "SIZE") {
      const std::string target = resolve(cwd, argument);
      std::lock_guard lock(mutex_);
      const auto it = files_.find(target);
      // With 10 bytes stored and a sizeOffset of -3 the reply is "213 7".
      if (it == files_.end())
        say(control, "550 no such file");
      else
        say(control, "213 " + std::to_string(static_cast<std::int64_t>(it->second.size()) + options_.sizeOffset));
    } else if (verb == "REST") {
      say(control, "350 ok");
    } else if (verb == "QUIT") {
      say(control, "221 bye");
      break;
    } else {
      say(control, "502 not here");
    }
  }
  if (dataListener >= 0) close(dataListener);
}

}  // namespace testing_support
