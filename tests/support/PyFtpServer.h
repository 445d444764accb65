#pragma once
// A real FTP server for a test, with users of its own and no system account: pyftpdlib under
// Debian's /usr/bin/python3, on a loopback address (127.0.0.x) and a high port of its own, so that
// test runs side by side never meet. Two virtual users: one with a password, one whose password is
// empty (the default login's case); each lands in a folder of the test's own, so what arrived can be
// read back from disk. Every command the server receives is written to a protocol log (the password
// masked). The server is one process: stop() kills it as a crash would, freeze() holds it still as a
// hung server would.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace testing_support {

class PyFtpServer {
 public:
  struct Options {
    // Bytes per second for each transfer, both ways; 0 for no limit.
    long maxRateBytesPerSecond = 0;
    // A server that does not know SIZE ("500 ... not understood").
    bool withoutSize = false;
    // A disk with room for this many bytes per uploaded file; the write after fails as a full disk
    // does (the server then ends the transfer with "426 ..."). 0 for no limit.
    long diskSpaceBytes = 0;
    // Listings in the DOS style ("01-02-26  03:04PM       <DIR>          name", the names of files
    // from character 39 on) instead of the Unix one.
    bool dosListing = false;
    // The login name of the user with a password; empty for one made up per server.
    std::string user = {};
    // The password-less user's login name; empty for one made up per server.
    std::string openUser = {};
    // A fixed address and port (e.g. the default FTP port of an address of the test's own); the
    // start then fails instead of moving elsewhere when they are taken.
    std::string address = {};
    int port = 0;
  };

  PyFtpServer() : PyFtpServer(Options{}) {}
  explicit PyFtpServer(Options options);
  ~PyFtpServer();
  PyFtpServer(const PyFtpServer&) = delete;
  PyFtpServer& operator=(const PyFtpServer&) = delete;

  // Starts the server and waits for its greeting; throws with its own error text when it cannot.
  // After a stop(), starts again on the same address and port.
  void start();
  // Ends the server and every session it has open, at once (as a crash would).
  void stop();
  // Holds the server still (SIGSTOP): connections stay open, nothing is answered; thaw() lets it go on.
  void freeze();
  void thaw();
  bool running() const { return pid_ > 0; }

  // What the server has of an upload beyond what its disk shows. Its host takes data in as the
  // windows it offered allow, and the server then reads its data connection in pieces of up to
  // 64 KiB and writes them through a file buffer of 8 KiB. Bytes the client's side counts as
  // acknowledged are therefore on the disk, in such a piece, or in the receive queues below.
  static constexpr std::int64_t kUnwrittenPieceBytes = 64 * 1024 + 8 * 1024;
  // Bytes the server's host has taken in on the server's address that the server has not read yet
  // (the receive queues of its connections, as /proc/net/tcp lists them).
  std::int64_t receiveQueueBytes() const;
  // Freezes the server, then waits until its host takes nothing more in (the windows it had offered
  // are filled or the client sends no more) and returns the bytes then queued, as above: from then
  // on nothing the client counts as acknowledged changes.
  std::int64_t freezeAndSettle();

  const std::string& address() const { return address_; }
  int port() const { return port_; }
  // "ftp://127.0.0.x:port/": the client's root.
  std::string rootUrl() const;

  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  // Logs in with an empty password.
  const std::string& openUser() const { return openUser_; }
  const std::filesystem::path& home() const { return home_; }
  const std::filesystem::path& openHome() const { return openHome_; }

  // A folder (with its missing parents) or a file in the user's login folder, as if it had arrived
  // by FTP; `relative` is taken from the login folder.
  void makeUserFolder(const std::filesystem::path& relative) const;
  void putUserFile(const std::filesystem::path& relative, const std::string& bytes) const;
  // The folder and what is under it can be listed and read but not changed (writes get 550).
  void makeReadOnly(const std::filesystem::path& relative) const;

  // The commands the server received so far, one `FTP command: "LINE"` each, and its replies,
  // one `FTP response: "LINE"` each.
  std::string protocolLog() const;

 private:
  bool launch(std::string& failure);
  void writeConfig() const;

  Options options_;
  TempDir dir_;
  std::filesystem::path script_;
  std::filesystem::path config_;
  std::filesystem::path log_;
  std::filesystem::path errors_;
  std::filesystem::path readOnly_;
  std::filesystem::path home_;
  std::filesystem::path openHome_;
  std::string address_;
  int port_ = 0;
  std::string user_;
  std::string password_;
  std::string openUser_;
  pid_t pid_ = -1;
  bool frozen_ = false;
};

}  // namespace testing_support
